#include <QElapsedTimer>
#include <memory>

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
#include "support/LogCapture.h"
#include "support/MemorySecretStore.h"
#include "support/TempSettings.h"
#include "support/TestEnvironment.h"

#include <X11/Xlib.h>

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
        // Mapped, not only created: the window manager focuses a new window as it maps it, and
        // on a busy machine that came after the test had brought another window forward.
        QProcess search;
        search.start(
            "xdotool", { "search", "--sync", "--onlyvisible", "--name", "^" + title + "$" });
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

// The system clock, adding up the waits asked of it: whether the service waited before the keys
// is a fact of the code, not of how busy the machine is.
struct CountedWaits : platform::Clock
{
    platform::Clock& real = platform::Clock::system();
    std::chrono::milliseconds asked { 0 };

    QDateTime now() const override { return real.now(); }
    qint64 monotonicMs() const override { return real.monotonicMs(); }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override
    {
        asked += duration;
        return real.sleep(duration);
    }
    std::unique_ptr<platform::Ticker> createTicker(QObject* parent) override
    {
        return real.createTicker(parent);
    }
};

// The real key injection, with the moment the keys went out and the waits asked before them.
struct TimedKeys : platform::KeyInjector
{
    platform::KeyInjector& real;
    const CountedWaits* waits;
    QElapsedTimer clock;
    qint64 postedAtMs = -1;
    std::chrono::milliseconds waitedBeforeKeys { -1 };

    explicit TimedKeys(platform::KeyInjector& injector, const CountedWaits* countedWaits = nullptr)
        : real(injector)
        , waits(countedWaits)
    {
        clock.start();
    }
    Readiness preparePasteKeys(PasteKeys keys) override { return real.preparePasteKeys(keys); }
    void postPasteKeys() override
    {
        postedAtMs = clock.elapsed();
        if (waits) waitedBeforeKeys = waits->asked;
        real.postPasteKeys();
    }
};

// The real window focus under a window manager that does not bring the remembered window
// forward: the user closes it instead, while the paste waits for it.
struct ClosedWhileWaiting : platform::WindowFocus
{
    platform::WindowFocus& real;
    std::function<void()> close;

    ClosedWhileWaiting(platform::WindowFocus& focus, std::function<void()> closeTarget)
        : real(focus)
        , close(std::move(closeTarget))
    { }
    std::optional<platform::WindowInfo> frontmostWindow() override
    {
        return real.frontmostWindow();
    }
    bool isOwnWindow(const platform::WindowInfo& window) override
    {
        return real.isOwnWindow(window);
    }
    bool exists(const platform::WindowInfo& window) override { return real.exists(window); }
    void activate(const platform::WindowInfo&) override { QTimer::singleShot(60, close); }
    bool hasInputFocus(const platform::WindowInfo& window) override
    {
        return real.hasInputFocus(window);
    }
};

// The real delivery on the test's display.
struct Delivery : TempSettings
{
    platform::X11Connection* x11 = platform::X11Connection::forProcess();
    platform::X11WindowFocus windows { x11 };
    platform::X11KeyInjector realKeys { x11 };
    CountedWaits waits;
    TimedKeys keys { realKeys, &waits };
    FakePrompter prompter;
    platform::SystemAccessibilityQuery accessibility { prompter };
    PasteboardService service { settings, store, waits, platform::Clipboard::system(), windows,
        keys, accessibility };

    quint64 frontId() { return windows.frontmostWindow().value_or(platform::WindowInfo {}).id; }
};

bool keyHeld(const char* keysym)
{
    Display* display = platform::X11Connection::forProcess()->display();
    char keymap[32] {};
    XQueryKeymap(display, keymap);
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    return code != 0 && (keymap[code / 8] & (1 << (code % 8)));
}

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

        const auto target = service.saveActiveApp();
        QVERIFY(target);
        QCOMPARE(target->id, editor.window);
        QCOMPARE(target->pid, std::optional<qint64>(editor.process.processId()));
        QVERIFY(!target->name.isEmpty());

        other.activate();
        QTRY_COMPARE(windows.frontmostWindow().value_or(platform::WindowInfo {}).id, other.window);

        QCoro::waitFor(service.copyAndPaste("Hello from Quillmar", target));
        QCOMPARE(windows.frontmostWindow().value_or(platform::WindowInfo {}).id, editor.window);
        // The target asks this process for the clipboard: keep the event loop running.
        QString typed;
        QTRY_VERIFY((typed += editor.output()).contains("TEXT:Hello from Quillmar \n"));
        QVERIFY(!other.output().contains("TEXT:"));
        QCOMPARE(platform::Clipboard::system().text(), QString("Hello from Quillmar "));
    }

    // The usual dictation: the window in front keeps the keyboard focus. The keys go out
    // without a wait (fixed waits took 250 ms here), the text arrives, and a window behind it
    // gets the keys as soon as the focus reaches it.
    void keysGoOutAsSoonAsTheTargetHasTheFocus()
    {
        Delivery delivery;
        QVERIFY(delivery.x11);
        Target editor("Paste target focused");
        Target other("Paste target other");
        QVERIFY(editor.window && other.window);
        editor.activate();
        QTRY_COMPARE(delivery.frontId(), editor.window);
        const auto target = delivery.service.saveActiveApp();
        // The premise: the keyboard focus has reached it, not only the window manager's note.
        QVERIFY(target);
        QTRY_VERIFY(delivery.windows.hasInputFocus(*target));

        qint64 started = delivery.keys.clock.elapsed();
        const auto askedBefore = delivery.waits.asked;
        QCoro::waitFor(delivery.service.copyAndPaste("In front", target));
        const qint64 inFront = delivery.keys.postedAtMs - started;
        QVERIFY(delivery.keys.postedAtMs >= 0);
        QCOMPARE((delivery.keys.waitedBeforeKeys - askedBefore).count(), 0);
        QString seen;
        QTRY_VERIFY((seen += editor.output()).contains("TEXT:In front \n"));

        other.activate();
        QTRY_COMPARE(delivery.frontId(), other.window);
        started = delivery.keys.clock.elapsed();
        QCoro::waitFor(delivery.service.copyAndPaste("From behind", target));
        const qint64 behind = delivery.keys.postedAtMs - started;
        QTRY_VERIFY((seen += editor.output()).contains("TEXT:In front From behind \n"));
        QVERIFY(!other.output().contains("TEXT:"));
        qInfo("keys after %lld ms in front, %lld ms from behind", inFront, behind);
    }

    // Stopping with Ctrl+Shift+Space can leave Shift held: the target must still get Ctrl+V
    // alone, and the held key is pressed again afterwards.
    void heldModifiersAreReleasedForThePaste()
    {
        Delivery delivery;
        QVERIFY(delivery.x11);
        Target editor("Paste target held");
        QVERIFY(editor.window);
        editor.activate();
        QTRY_COMPARE(delivery.frontId(), editor.window);
        const auto target = delivery.service.saveActiveApp();

        QCOMPARE(QProcess::execute("xdotool", { "keydown", "Shift_L" }), 0);
        QTRY_VERIFY(keyHeld("Shift_L"));
        QCoro::waitFor(delivery.service.copyAndPaste("Held shift", target));
        QString seen;
        QTRY_VERIFY((seen += editor.output()).contains("TEXT:Held shift \n"));
        const bool stillHeld = keyHeld("Shift_L");
        QProcess::execute("xdotool", { "keyup", "Shift_L" });
        QVERIFY2(seen.contains("KEY:Ctrl+V\n"), qPrintable(seen));
        QVERIFY2(!seen.contains("KEY:Ctrl+Shift+V"), qPrintable(seen));
        QVERIFY(stillHeld);
    }

    // A terminal takes Shift+Insert and pastes the primary selection; Ctrl+V would reach the
    // program inside as a bare ^V. uxterm (what x-terminal-emulator opens in a UTF-8 locale)
    // has a class of its own.
    void terminalsGetTheTextThroughShiftInsert_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("xterm") << "xterm"
                               << "XTerm";
        QTest::newRow("uxterm") << "uxterm"
                                << "UXTerm";
        // Started under another class, the instance name still says xterm.
        QTest::newRow("xterm with a class of its own") << "xterm -class Scratch"
                                                       << "Scratch";
    }
    void terminalsGetTheTextThroughShiftInsert()
    {
        QFETCH(QString, program);
        QFETCH(QString, windowClass);
        Delivery delivery;
        QVERIFY(delivery.x11);
        const QString text = "echo dictated";
        const QString received = delivery.dir.filePath("received");
        QProcess terminal;
        QStringList arguments = program.split(' ');
        const QString command = arguments.takeFirst();
        // The program in the terminal reads exactly the delivered text plus the trailing space.
        terminal.start(command,
            arguments
                + QStringList { "-T", "Paste terminal", "-e", "sh", "-c",
                    "stty raw -echo; head -c " + QString::number(text.size() + 1) + " > \"$0\"",
                    received });
        QVERIFY(terminal.waitForStarted());
        QProcess search;
        search.start("xdotool", { "search", "--sync", "--name", "^Paste terminal$" });
        QVERIFY(search.waitForFinished(10000));
        const quint64 window = search.readAllStandardOutput().trimmed().toULongLong();
        QVERIFY(window);
        QCOMPARE(
            QProcess::execute("xdotool", { "windowactivate", "--sync", QString::number(window) }),
            0);
        QTRY_COMPARE(delivery.frontId(), window);
        const auto target = delivery.service.saveActiveApp();
        QCOMPARE(target->name, windowClass);

        QCoro::waitFor(delivery.service.copyAndPaste(text, target));
        // The terminal asks this process for the selection: keep the event loop running.
        QTRY_VERIFY_WITH_TIMEOUT(terminal.state() == QProcess::NotRunning, 10000);
        QFile file(received);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), text + " ");
    }

    // The remembered window closed before the paste: the window now in front gets nothing,
    // the text stays on the clipboard and the service says why.
    void aClosedTargetGetsNoPaste()
    {
        Delivery delivery;
        QVERIFY(delivery.x11);
        auto editor = std::make_unique<Target>("Paste target closed");
        Target other("Paste target in front");
        QVERIFY(editor->window && other.window);
        editor->activate();
        QTRY_COMPARE(delivery.frontId(), editor->window);
        const auto target = delivery.service.saveActiveApp();
        editor.reset();
        other.activate();
        QTRY_COMPARE(delivery.frontId(), other.window);

        QSignalSpy closed(&delivery.service, &PasteboardService::targetWindowClosed);
        QCoro::waitFor(delivery.service.copyAndPaste("Not for you", target));
        QCOMPARE(closed.size(), 1);
        QCOMPARE(platform::Clipboard::system().text(), QString("Not for you "));
        // Give a paste, had one been sent, time to arrive.
        QTest::qWait(500);
        QVERIFY(!other.output().contains("TEXT:"));
        QVERIFY(!delivery.service.isPasting());
    }

    // The remembered window closes while the paste waits for it to come to the front: the
    // keys never go out, so the window in front then gets nothing.
    void aTargetClosedDuringTheWaitGetsNoPaste()
    {
        auto* x11 = platform::X11Connection::forProcess();
        QVERIFY(x11);
        TempSettings temp;
        platform::X11WindowFocus realWindows(x11);
        platform::X11KeyInjector realKeys(x11);
        TimedKeys keys(realKeys);
        FakePrompter prompter;
        platform::SystemAccessibilityQuery accessibility(prompter);
        auto editor = std::make_unique<Target>("Paste target closing");
        Target other("Paste target staying");
        QVERIFY(editor->window && other.window);
        const quint64 editorWindow = editor->window;
        bool closedDuringTheWait = false;
        ClosedWhileWaiting windows(realWindows, [&] {
            editor.reset();
            closedDuringTheWait = true;
        });
        PasteboardService service(temp.settings, temp.store, platform::Clock::system(),
            platform::Clipboard::system(), windows, keys, accessibility);
        editor->activate();
        QTRY_COMPARE(
            realWindows.frontmostWindow().value_or(platform::WindowInfo {}).id, editorWindow);
        const auto target = service.saveActiveApp();
        other.activate();
        QTRY_COMPARE(
            realWindows.frontmostWindow().value_or(platform::WindowInfo {}).id, other.window);

        LogCapture out;
        QSignalSpy closed(&service, &PasteboardService::targetWindowClosed);
        QCoro::waitFor(service.copyAndPaste("Not for the other window", target));
        QVERIFY(closedDuringTheWait);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(keys.postedAtMs, -1);
        QCOMPARE(platform::Clipboard::system().text(), QString("Not for the other window "));
        QVERIFY(
            out.systemLines().contains("[PasteboardService] Target window is gone, not pasting: "
                + closed.first().first().toString()));
        QVERIFY(!out.systemLines().contains("[PasteboardService] Executing paste via XTest..."));
        // Give a paste, had one been sent, time to arrive.
        QTest::qWait(500);
        QVERIFY(!other.output().contains("TEXT:"));
        QVERIFY(!service.isPasting());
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
