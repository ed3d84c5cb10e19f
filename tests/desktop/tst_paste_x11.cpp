#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include "platform/SystemAccessibilityQuery.h"
#include "support/FakePrompter.h"
#include "settings/UserSettings.h"
#include "platform/AccessibilityQuery.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/X11Connection.h"
#include "platform/X11KeyInjector.h"
#include "platform/X11WindowFocus.h"
#include "desktop/PasteboardService.h"
#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"

namespace {

// A small Qt window with a line edit, in a process of its own.
struct Target
{
    QProcess process;
    quint64 window = 0;

    explicit Target(const QString& title)
    {
        process.start(QCoreApplication::applicationDirPath() + "/quillmar_paste_target", { title });
        if (!process.waitForStarted()) return;
        QProcess search;
        search.start("xdotool", { "search", "--sync", "--name", "^" + title + "$" });
        if (search.waitForFinished(10000))
            window = search.readAllStandardOutput().trimmed().split('\n').value(0).toULongLong();
    }
    ~Target()
    {
        process.kill();
        process.waitForFinished();
    }
    void activate()
    {
        QCOMPARE(
            QProcess::execute("xdotool", { "windowactivate", "--sync", QString::number(window) }),
            0);
    }
    QString output() { return QString::fromUtf8(process.readAllStandardOutput()); }
};

} // namespace

class TestPasteX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }

    // The window in front at the start of a recording gets the text, even though another
    // window took the focus meanwhile.
    void pastesIntoTheRememberedWindow()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        MemorySecretStore secrets;
        UserSettings settings(store, secrets);
        auto* x11 = platform::X11Connection::forProcess();
        QVERIFY(x11);
        platform::X11WindowFocus windows(x11);
        platform::X11KeyInjector keys(x11);
        FakePrompter prompter;
        platform::SystemAccessibilityQuery accessibility(prompter);
        PasteboardService service(settings, store, platform::Clock::system(),
            platform::Clipboard::system(), windows, keys, accessibility);

        Target editor("Paste target A");
        Target other("Paste target B");
        QVERIFY(editor.window && other.window);
        editor.activate();
        QTRY_COMPARE(windows.frontmostWindow().value_or(platform::WindowInfo {}).id, editor.window);

        service.saveActiveApp();
        QVERIFY(service.previousActiveApp());
        QCOMPARE(service.previousActiveApp()->id, editor.window);
        QCOMPARE(
            service.previousActiveApp()->pid, std::optional<qint64>(editor.process.processId()));
        QVERIFY(!service.previousActiveApp()->name.isEmpty());

        other.activate();
        QTRY_COMPARE(windows.frontmostWindow().value_or(platform::WindowInfo {}).id, other.window);

        QCoro::waitFor(service.copyAndPaste("Hello from Quillmar"));
        QCOMPARE(windows.frontmostWindow().value_or(platform::WindowInfo {}).id, editor.window);
        // The target asks this process for the clipboard: keep the event loop running.
        QString typed;
        QTRY_VERIFY((typed += editor.output()).contains("TEXT:Hello from Quillmar \n"));
        QVERIFY(!other.output().contains("TEXT:"));
        QCOMPARE(platform::Clipboard::system().text(), QString("Hello from Quillmar "));
    }

    void ownProcessWindowIsNotRemembered()
    {
        platform::X11WindowFocus windows(platform::X11Connection::forProcess());
        const platform::WindowInfo own { 1, QCoreApplication::applicationPid(), "tst_paste_x11" };
        QVERIFY(windows.isOwnWindow(own));
    }
};

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    TestPasteX11 test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_paste_x11.moc"
