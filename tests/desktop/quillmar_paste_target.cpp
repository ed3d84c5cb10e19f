// A window with one line edit, for paste tests: it prints "TEXT:<text>" on every change and
// "KEY:<combination>" for every key it is sent.
#include <cstdio>

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class KeyPrinter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Auto-repeated presses are skipped, so a key held down prints one KEY line.
            if (!key->isAutoRepeat()) {
                const QString text = QKeySequence(key->keyCombination()).toString();
                std::printf("KEY:%s\n", text.toUtf8().constData());
                // Flushing after each line lets the process reading the pipe see it at once
                // instead of when the buffer fills.
                std::fflush(stdout);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    // The first argument becomes the window title, which is what a test searches for to find this
    // window.
    window.setWindowTitle(
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Paste target"));
    auto* edit = new QLineEdit(&window);
    KeyPrinter printer;
    edit->installEventFilter(&printer);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    QObject::connect(edit, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("TEXT:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    window.resize(320, 80);
    window.show();
    // The edit takes the focus so that keys sent to the window land in it.
    edit->setFocus();
    return app.exec();
}
