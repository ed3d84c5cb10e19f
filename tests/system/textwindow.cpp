// A plain text window for the whole-app test: the frontmost window that receives the paste.
// Prints "[TextWindow] ready <window id>" once shown and "[TextWindow] text: <text>" on
// every change, JSON-quoted so that the test reads the exact text.

#include <cstdio>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillmar Test Text Window"));
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    window.resize(500, 80);
    QObject::connect(edit, &QLineEdit::textChanged, [](const QString& text) {
        const QByteArray quoted = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
        std::printf("[TextWindow] text: %s\n", quoted.constData());
        std::fflush(stdout);
    });
    window.show();
    window.activateWindow();
    edit->setFocus();
    QTimer::singleShot(300, [&window] {
        std::printf("[TextWindow] ready %llu\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
    });
    return app.exec();
}
