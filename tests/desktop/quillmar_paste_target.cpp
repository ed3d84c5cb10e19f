// A window with one line edit, for paste tests: it prints "TEXT:<text>" on every change.
#include <cstdio>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Paste target"));
    auto* edit = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    QObject::connect(edit, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("TEXT:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    window.resize(320, 80);
    window.show();
    edit->setFocus();
    return app.exec();
}
