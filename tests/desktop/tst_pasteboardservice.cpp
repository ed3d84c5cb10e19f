/*
 * Tests PasteboardService against fakes for the clock, clipboard, window focus, key injection and
 * accessibility, so every delay is driven by advancing the fake clock rather than by waiting. Each
 * test builds a Rig, optionally remembers the front window with save(), then calls copyToClipboard
 * or copyAndPaste and checks the clipboard history, the posted keys, the activated windows and the
 * captured log lines. The paste path these tests pin down copies the text, with a trailing space
 * when the setting asks for one, and stops there when auto-paste is off or accessibility is not
 * trusted. Otherwise it activates the remembered window and polls until that window has the focus.
 * It then posts Ctrl+V or Shift+Insert depending on whether the target is a terminal, and finishes
 * 150 ms after the keys.
 */
#include <chrono>
#include <memory>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "settings/UserSettings.h"
#include "platform/UserDefaults.h"
#include "desktop/PasteboardService.h"
#include "support/FakeAccessibilityQuery.h"
#include "support/FakeClipboard.h"
#include "support/FakeClock.h"
#include "support/FakeKeyInjector.h"
#include "support/FakeWindowFocus.h"
#include "support/MemorySecretStore.h"
#include "support/LogCapture.h"
#include "support/TempSettings.h"

using namespace std::chrono_literals;
using platform::WindowInfo;

namespace {

// Fixture windows that differ in id and class name; kOwnWindow's id is registered in Rig as one of
// the service's own windows.
const WindowInfo kEditor { 0x1200007, 4242, "gedit" };
const WindowInfo kTerminal { 0x1400003, 5151, "XTerm" };
const WindowInfo kOwnWindow { 0x2600001, 77, "Quillmar" };

// The settings and store handed to the service in start() come from the TempSettings base, so they
// outlive any one service instance.
struct Rig : TempSettings
{
    FakeClock clock;
    FakeClipboard clipboard;
    FakeWindowFocus windows;
    FakeKeyInjector keys;
    FakeAccessibilityQuery accessibility;
    std::unique_ptr<PasteboardService> service;
    // Empty until save() is called, and passed unchanged to every copyAndPaste, so a test that
    // never saves pastes with no remembered window.
    std::optional<WindowInfo> target; // what the dictation's start took

    // By default the activated window counts as frontmost at the first focus check, which keeps
    // paste() short; the focus-timing tests override checksUntilFrontmost.
    Rig(bool trusted = true)
    {
        accessibility.trusted = trusted;
        windows.ownWindows = { kOwnWindow.id };
        windows.checksUntilFrontmost = 1;
        start();
    }
    // Replaces the service while keeping the fakes and the store, so calling it again acts as a
    // restart in which only what the service persisted survives.
    void start()
    {
        service = std::make_unique<PasteboardService>(
            settings, store, clock, clipboard, windows, keys, accessibility);
    }
    void save() { target = service->saveActiveApp(); }
    // Runs a paste to its end on the fake clock.
    void paste(const QString& text)
    {
        // copyAndPaste returns a task that is finished only when the whole sequence has run on the
        // fake clock.
        auto task = service->copyAndPaste(text, target);
        // Two seconds is well past the longest sequence tested: ten 50 ms checks plus the 200 ms
        // pause put the keys at 700 ms, and the end comes 150 ms later, at 850 ms.
        clock.advance(2s);
        QVERIFY(task.isReady());
    }
};

} // namespace

class TestPasteboardService : public QObject
{
    Q_OBJECT
private slots:
    // A space is appended unless the text already ends in a plain space; a line feed, tab or
    // no-break space does not count, and empty text becomes a single space. With the setting off
    // the text is copied unchanged.
    void trailingSpace_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("copied");
        QTest::newRow("letter") << true << "Hello world"
                                << "Hello world ";
        QTest::newRow("space already") << true << "Hello world "
                                       << "Hello world ";
        QTest::newRow("line feed") << true << "Hello\n"
                                   << "Hello\n ";
        QTest::newRow("tab") << true << "Hello\t"
                             << "Hello\t ";
        QTest::newRow("no-break space is not a space") << true << "Hi\u00A0"
                                                       << "Hi\u00A0 ";
        QTest::newRow("empty") << true << ""
                               << " ";
        QTest::newRow("setting off") << false << "Hello world"
                                     << "Hello world";
        QTest::newRow("setting off, empty") << false << ""
                                            << "";
    }
    void trailingSpace()
    {
        QFETCH(bool, setting);
        QFETCH(QString, text);
        QFETCH(QString, copied);
        Rig rig;
        rig.settings.setAddTrailingSpace(setting);
        // lastCopiedTextChanged must fire exactly once per copy, carrying the text as copied,
        // trailing space included.
        QSignalSpy published(rig.service.get(), &PasteboardService::lastCopiedTextChanged);
        rig.service->copyToClipboard(text);
        QCOMPARE(rig.clipboard.history, QStringList { copied });
        QCOMPARE(rig.service->lastCopiedText(), std::optional<QString>(copied));
        QCOMPARE(published.size(), 1);
    }

    // With auto-paste off the text is still copied, with the trailing space from the default
    // setting, but nothing is logged, activated or keyed.
    void autoPasteOffOnlyCopies()
    {
        Rig rig;
        rig.settings.setAutoPasteEnabled(false);
        rig.windows.front = kEditor;
        rig.save();
        LogCapture out;
        rig.paste("Dictated text");
        QCOMPARE(rig.clipboard.text(), QString("Dictated text "));
        QCOMPARE(out.text(), QString());
        QVERIFY(rig.windows.activated.isEmpty());
        QCOMPARE(rig.keys.pastes, 0);
    }

    // Without trust the text is only copied; the prompt comes once, also across restarts.
    void missingTrustPromptsOnce()
    {
        // Untrusted from the start, so the paste stops after the copy.
        Rig rig(false);
        rig.windows.front = kEditor;
        rig.save();
        {
            LogCapture out;
            rig.paste("first");
            QCOMPARE(rig.accessibility.prompts, 1);
            QVERIFY(out.lines().contains("[PasteboardService] Accessibility permission not "
                                         "granted, skipping auto-paste"));
            QVERIFY(out.lines().contains("[PasteboardService] Prompting for accessibility "
                                         "permission (first time this session)"));
        }
        // The asked flag is persisted in the store, which is what keeps the prompt from repeating
        // after the restart below.
        QCOMPARE(rig.store.boolean(PasteboardService::askedAccessibilityKey), std::optional(true));
        QCOMPARE(rig.clipboard.text(), QString("first "));
        QCOMPARE(rig.keys.pastes, 0);
        QVERIFY(rig.windows.activated.isEmpty());

        // The store survives the restart, so the prompt count stays at 1.
        rig.start(); // a restart
        LogCapture out;
        rig.paste("second");
        QCOMPARE(rig.accessibility.prompts, 1);
        const QStringList lines = out.lines();
        const auto notGranted = lines.indexOf(
            "[PasteboardService] Accessibility permission not granted, skipping auto-paste");
        QVERIFY(notGranted >= 0);
        // The "already prompted" line must come immediately after the not-granted line.
        QCOMPARE(lines.value(notGranted + 1),
            QString("[PasteboardService] Already prompted for accessibility this session, "
                    "not prompting again"));
    }

    // An answer is reused for 5 s (inclusive), then asked again.
    void trustAnswerIsCachedForFiveSeconds()
    {
        // Trust is queried once when the service is created, and that answer starts the cache.
        Rig rig(false);
        QCOMPARE(rig.accessibility.queries, 1); // taken at creation
        rig.accessibility.trusted = true;
        // The answer came at 0 s, and the first paste asks at exactly 5 s, which still counts as
        // cached. paste() then advances 2 s, so the second paste asks at 7 s and the cache is
        // refreshed.
        rig.clock.advance(5s);
        rig.paste("a"); // asked exactly 5 s after the answer: the cache still says no
        QCOMPARE(rig.keys.pastes, 0);
        QCOMPARE(rig.accessibility.queries, 1);

        LogCapture out;
        rig.paste("b"); // 2 s later
        QVERIFY(out.lines().contains("[PasteboardService] Refreshed accessibility cache: true"));
        QCOMPARE(rig.accessibility.queries, 2);
        QCOMPARE(rig.keys.pastes, 1);
    }

    // When Ctrl+V goes out after the paste starts: at once when the remembered window has the
    // keyboard focus, as soon as the focus reaches it otherwise, and never later than the ten
    // 50 ms checks and the 200 ms pause allow. The sequence ends 150 ms after the keys.
    void keysFollowTheFocus_data()
    {
        QTest::addColumn<int>("frontAtCheck"); // 0: in front already; -1: never
        QTest::addColumn<bool>("focusElsewhere"); // the window manager fronts it, focus stays
        QTest::addColumn<int>("keysAtMs");
        // The system log's line after the activation: the check that found it in front.
        QTest::addColumn<QString>("frontmostLine");
        // %1 is the number of the focus check that found the window in front.
        const QString after = "[PasteboardService] App is now frontmost after %1 attempts";
        // Worked numbers: checks run every 50 ms, so the third falls at 150 ms and the tenth at
        // 500 ms. A window fronted while the focus stays elsewhere gets the 200 ms pause on top
        // (150 + 200 = 350). One that never comes back uses all ten checks plus the pause (500 +
        // 200 = 700).
        QTest::newRow("target has the focus") << 0 << false << 0 << after.arg(1);
        QTest::newRow("behind, in front at the third check") << 3 << false << 150 << after.arg(3);
        QTest::newRow("in front, focus elsewhere") << 3 << true << 350 << after.arg(3);
        QTest::newRow("in front at the tenth check") << 10 << false << 500 << after.arg(10);
        QTest::newRow("never comes back")
            << -1 << false << 700
            << "[PasteboardService] Warning: App may not be frontmost, but continuing with paste";
    }
    void keysFollowTheFocus()
    {
        QFETCH(int, frontAtCheck);
        QFETCH(bool, focusElsewhere);
        QFETCH(int, keysAtMs);
        QFETCH(QString, frontmostLine);
        LogCapture out;
        Rig rig;
        rig.windows.front = kEditor;
        rig.save();
        // With frontAtCheck 0 the editor stays in front, so no activation is expected.
        if (frontAtCheck != 0) rig.windows.front = kTerminal;
        rig.windows.checksUntilFrontmost = frontAtCheck;
        if (focusElsewhere) rig.windows.focus = kTerminal.id;
        QSignalSpy pasting(rig.service.get(), &PasteboardService::isPastingChanged);

        auto task = rig.service->copyAndPaste("Hello", rig.target);
        QVERIFY(rig.service->isPasting());
        QCOMPARE(rig.windows.activated,
            frontAtCheck == 0 ? QList<quint64>() : QList<quint64> { kEditor.id });
        // For keysAtMs 0 the keys must already be posted when copyAndPaste returns, without
        // advancing the clock at all.
        if (keysAtMs > 0) {
            // Stopping one millisecond short proves the keys are not early, and the next
            // millisecond proves they are not late.
            rig.clock.advance(std::chrono::milliseconds(keysAtMs - 1));
            QCOMPARE(rig.keys.pastes, 0);
            rig.clock.advance(1ms);
        }
        QCOMPARE(rig.keys.pastes, 1);
        // The task must finish exactly 150 ms after the keys, not one millisecond sooner.
        rig.clock.advance(149ms);
        QVERIFY(!task.isReady());
        rig.clock.advance(1ms);
        QVERIFY(task.isReady());
        QVERIFY(!rig.service->isPasting());
        // isPastingChanged fires twice, once when pasting turns on and once when it turns off.
        QCOMPARE(pasting.size(), 2);
        // The system log carries only the activation, the frontmost result, the execution and the
        // completion, in that order.
        const QStringList system { "[PasteboardService] Activating app: gedit", frontmostLine,
            "[PasteboardService] Executing paste via XTest...",
            "[PasteboardService] Auto-paste completed successfully" };
        QCOMPARE(out.systemLines(), system);
        const QStringList lines = out.lines();
        const QStringList standard { "[PasteboardService] Starting auto-paste sequence...",
            "[PasteboardService] Previous app: gedit",
            "[PasteboardService] Clipboard content: Hello ...",
            "[PasteboardService] Posting Ctrl+V key events...",
            "[PasteboardService] Key events posted" };
        // The five standard lines must be the last lines logged, in this order, starting at
        // "Starting auto-paste sequence...". The clipboard line shows the copied text with its
        // trailing space, followed by "...".
        QCOMPARE(lines.mid(lines.indexOf(standard.first())), standard);
    }

    // The focus that arrives between two checks is seen within a few milliseconds.
    void focusBetweenChecksIsTakenAtOnce()
    {
        Rig rig;
        rig.windows.front = kEditor;
        rig.save();
        rig.windows.front = kTerminal;
        // The fake never reports the window in front by itself, so only the change at 70 ms can
        // end the wait.
        rig.windows.checksUntilFrontmost = -1;
        auto task = rig.service->copyAndPaste("Hello", rig.target);
        rig.clock.advance(70ms);
        rig.windows.front = kEditor; // the window manager gives it the focus now
        QCOMPARE(rig.keys.pastes, 0);
        // The focus arrives between the checks at 50 ms and 100 ms, and the keys follow within 5
        // ms instead of waiting for the 100 ms check.
        rig.clock.advance(5ms);
        QCOMPARE(rig.keys.pastes, 1);
        rig.clock.advance(150ms);
        QVERIFY(task.isReady());
    }

    // With nothing remembered no window is activated, and the keys wait for the 200 ms pause
    // alone.
    void noRememberedWindow()
    {
        Rig rig;
        rig.save(); // nothing in front
        QVERIFY(!rig.target);
        auto task = rig.service->copyAndPaste("Hello", rig.target);
        rig.clock.advance(199ms);
        QCOMPARE(rig.keys.pastes, 0);
        rig.clock.advance(1ms);
        QCOMPARE(rig.keys.pastes, 1);
        QVERIFY(rig.windows.activated.isEmpty());
        rig.clock.advance(150ms);
        QVERIFY(task.isReady());
    }

    // Our own window in front is no target, and no earlier dictation's window stands in.
    void ownWindowIsNeverRemembered()
    {
        // The service's own window yields no target. A later call with it in front again also
        // yields nothing, rather than the editor saved in between.
        Rig rig;
        rig.windows.front = kOwnWindow;
        QVERIFY(!rig.service->saveActiveApp());
        rig.windows.front = kEditor;
        LogCapture out;
        QCOMPARE(rig.service->saveActiveApp()->id, kEditor.id);
        QVERIFY(out.lines().contains("[PasteboardService] Saved active app: gedit"));
        rig.windows.front = kOwnWindow;
        QVERIFY(!rig.service->saveActiveApp());
    }

    void clipboardLineShowsFiftyCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The shown text is the copied text, trailing space included, cut to its first 50
        // characters, with "..." appended. For example, 10 characters plus the space give
        // "0123456789 ...".
        const QString long120 = QString("abcdefghij").repeated(12);
        QTest::newRow("120 characters") << long120 << long120.left(50) + "...";
        QTest::newRow("10 characters") << "0123456789"
                                       << "0123456789 ...";
        // An emoji with a skin tone is one character: it is shown whole or not at all.
        const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
        // The emoji is the 50th character but spans more than one UTF-16 unit, so the cut counts
        // whole characters and keeps it intact.
        QTest::newRow("emoji at the cut")
            << QString(49, 'a') + thumbs + "tail" << QString(49, 'a') + thumbs + "...";
    }
    void clipboardLineShowsFiftyCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Rig rig;
        LogCapture out;
        rig.paste(text);
        QVERIFY2(out.lines().contains("[PasteboardService] Clipboard content: " + shown),
            qPrintable(out.text()));
    }

    // Terminals read Ctrl+V as a control character: they get Shift+Insert, by the window's
    // class; the window remembered at the start decides, else the one in front at the paste.
    void pasteKeysFollowTheTarget_data()
    {
        using Keys = platform::KeyInjector::PasteKeys;
        // An empty name means save() is skipped, so the window in front at the paste decides.
        QTest::addColumn<QString>("remembered"); // empty: nothing remembered
        QTest::addColumn<QString>("front");
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("line");
        const QString ctrlV = "[PasteboardService] Posting Ctrl+V key events...";
        const QString shiftInsert = "[PasteboardService] Posting Shift+Insert key events...";
        QTest::newRow("editor") << "gedit"
                                << "gedit" << Keys::controlV << ctrlV;
        // The remembered window wins over the one in front at the paste.
        QTest::newRow("xterm") << "XTerm"
                               << "gedit" << Keys::shiftInsert << shiftInsert;
        QTest::newRow("konsole") << "konsole"
                                 << "konsole" << Keys::shiftInsert << shiftInsert;
        QTest::newRow("gnome terminal") << "Gnome-terminal"
                                        << "gedit" << Keys::shiftInsert << shiftInsert;
        QTest::newRow("st") << "st-256color"
                            << "gedit" << Keys::shiftInsert << shiftInsert;
        // A class that merely contains the word "Terminal" still gets Ctrl+V.
        QTest::newRow("a name that only contains one") << "Terminal notes"
                                                       << "gedit" << Keys::controlV << ctrlV;
        QTest::newRow("nothing remembered, terminal in front")
            << ""
            << "Alacritty" << Keys::shiftInsert << shiftInsert;
        QTest::newRow("nothing remembered, editor in front") << ""
                                                             << "gedit" << Keys::controlV << ctrlV;
    }
    void pasteKeysFollowTheTarget()
    {
        using Keys = platform::KeyInjector::PasteKeys;
        QFETCH(QString, remembered);
        QFETCH(QString, front);
        QFETCH(Keys, keys);
        QFETCH(QString, line);
        Rig rig;
        if (!remembered.isEmpty()) {
            // Both windows share id 7 and only the class differs, so the choice of keys rests on
            // the class alone.
            rig.windows.front = WindowInfo { 7, 77, remembered };
            rig.save();
        }
        rig.windows.front = WindowInfo { 7, 77, front };
        LogCapture out;
        rig.paste("Hello");
        QCOMPARE(rig.keys.posted, QList<Keys> { keys });
        QVERIFY(out.lines().contains(line));
    }

    // The xterm family and wrappers: the class or the instance name (WM_CLASS) says terminal.
    void terminalsByClassOrInstance_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("instance");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("uxterm") << "UXTerm"
                                << "uxterm" << true;
        QTest::newRow("koi8rxterm") << "KOI8RXTerm"
                                    << "koi8rxterm" << true;
        // The instance name alone is enough to mark a terminal, even under an unrelated class.
        QTest::newRow("xterm under a class of its own") << "Scratch"
                                                        << "xterm" << true;
        QTest::newRow("rxvt-unicode") << "URxvt"
                                      << "urxvt" << true;
        QTest::newRow("editor") << "Mousepad"
                                << "mousepad" << false;
        QTest::newRow("editor whose title names a terminal") << "Kwrite"
                                                             << "kwrite" << false;
    }
    void terminalsByClassOrInstance()
    {
        using Keys = platform::KeyInjector::PasteKeys;
        QFETCH(QString, windowClass);
        QFETCH(QString, instance);
        QFETCH(bool, terminal);
        Rig rig;
        // This four-field form also sets the instance name that the choice of keys reads.
        rig.windows.front = WindowInfo { 7, 77, windowClass, instance };
        rig.save();
        rig.paste("Hello");
        QCOMPARE(rig.keys.posted, QList<Keys> { terminal ? Keys::shiftInsert : Keys::controlV });
    }

    // If the key injector is not ready, the failure is logged and no keys are sent, but the text
    // stays on the clipboard and pasting ends.
    void keyEventsCannotBeMade_data()
    {
        QTest::addColumn<platform::KeyInjector::Readiness>("readiness");
        QTest::addColumn<QString>("line");
        QTest::newRow("no event source") << platform::KeyInjector::Readiness::noEventSource
                                         << "[PasteboardService] Failed to create event source";
        QTest::newRow("no key events") << platform::KeyInjector::Readiness::noKeyEvents
                                       << "[PasteboardService] Failed to create key events";
    }
    void keyEventsCannotBeMade()
    {
        QFETCH(platform::KeyInjector::Readiness, readiness);
        QFETCH(QString, line);
        Rig rig;
        rig.keys.readiness = readiness;
        rig.windows.front = kEditor;
        rig.save();
        LogCapture out;
        rig.paste("Hello");
        QVERIFY(out.lines().contains(line));
        QCOMPARE(rig.keys.pastes, 0);
        QCOMPARE(rig.clipboard.text(), QString("Hello "));
        QVERIFY(!rig.service->isPasting());
    }
};

QTEST_GUILESS_MAIN(TestPasteboardService)
#include "tst_pasteboardservice.moc"
