/*
 * Tests the hotkey service over a fake key grabber: the defaults written to the store at start-up,
 * the callbacks each recording mode gives for press and release sequences, when the bare cancel
 * key is grabbed, and registration after a change, a reset or a refusal. Rig holds the settings
 * and store from TempSettings, a GlobalShortcuts built over them and the fake keyboard, and the
 * service, which start() creates. Tests that seed the store or the recording mode do so before
 * start(). The fake keyboard's presses are handled only when events are processed, so checks
 * follow processEvents, and log lines are read through LogCapture.
 */
#include <memory>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "settings/UserSettings.h"
#include "platform/GlobalShortcuts.h"
#include "platform/UserDefaults.h"
#include "desktop/HotkeyService.h"
#include "support/FakeAccessibilityQuery.h"
#include "support/FakeKeyGrabber.h"
#include "support/MemorySecretStore.h"
#include "support/LogCapture.h"
#include "support/TempSettings.h"

using platform::GlobalShortcuts;
using platform::KeyCombination;

namespace {

// These three are the combinations start-up stores and reads back as the defaults for pushToTalk,
// toggleRecording and cancelRecording.
const KeyCombination kMain = KeyCombination::fromEventFlags(49, 0x60000);
const KeyCombination kToggle = KeyCombination::fromEventFlags(15, 0x60000);
const KeyCombination kEscape = KeyCombination::fromEventFlags(53, 0);
// Built directly rather than from event flags, it serves as a combination the user picked instead
// of a default.
const KeyCombination kF5 { 96, 0 };

// A store, the settings, a fake keyboard and the service, with the four callbacks counted.
struct Rig : TempSettings
{
    // grabbed holds what is registered; heldByOtherPrograms and available make registration fail;
    // press returns false for a combination that is not grabbed.
    FakeKeyGrabber keyboard;
    // Held by pointer so noX11Session can build it again after making the keyboard unavailable.
    std::unique_ptr<GlobalShortcuts> shortcuts;
    FakeAccessibilityQuery accessibility;
    std::unique_ptr<HotkeyService> service;
    // Callback names in the order they fired, compared with each test's expected list.
    QStringList calls;

    // Only the shortcuts exist after construction; the service comes with start().
    Rig() { shortcuts = std::make_unique<GlobalShortcuts>(store, keyboard); }
    void start(bool withCallbacks = true)
    {
        service = std::make_unique<HotkeyService>(*shortcuts, settings, accessibility);
        // Without callbacks the four members stay unset, which pressBeforeTheCallbacksAreInstalled
        // relies on.
        if (!withCallbacks) return;
        service->onRecordingStart = [this] { calls << "start"; };
        service->onRecordingStop = [this] { calls << "stop"; };
        service->onRecordingToggle = [this] { calls << "toggle"; };
        service->onRecordingCancel = [this] { calls << "cancel"; };
    }
    // Each key event is handled on a later turn of the event loop.
    void send(const QString& event)
    {
        // Only these four strings send a key; anything else sends nothing but still processes
        // events.
        if (event == "K+") keyboard.press(kMain);
        if (event == "K-") keyboard.release(kMain);
        if (event == "T+") keyboard.press(kToggle);
        if (event == "C+") keyboard.press(kEscape);
        QCoreApplication::processEvents();
    }
    QString stored(const QString& name) const
    {
        return store.string(GlobalShortcuts::storageKey(name)).value_or("<none>");
    }
    QString flags() const
    {
        // Two digits: "10" means the hotkey is pressed while push-to-talk is not active.
        return QString("%1%2")
            .arg(int(service->isHotkeyPressed()))
            .arg(int(service->isPushToTalkActive()));
    }
};

} // namespace

class TestHotkeyService : public QObject
{
    Q_OBJECT
private slots:
    void emptyStoreGetsTheThreeDefaults()
    {
        Rig rig;
        rig.start();
        // Start-up writes each default in JSON form; only the main and toggle combinations are
        // grabbed, since the cancel key without modifiers is registered only during a dictation.
        QCOMPARE(
            rig.stored("pushToTalk"), QString(R"({"carbonKeyCode":49,"carbonModifiers":4608})"));
        QCOMPARE(rig.stored("toggleRecording"),
            QString(R"({"carbonKeyCode":15,"carbonModifiers":4608})"));
        QCOMPARE(
            rig.stored("cancelRecording"), QString(R"({"carbonKeyCode":53,"carbonModifiers":0})"));
        QVERIFY(rig.keyboard.grabbed.contains(kMain));
        QVERIFY(rig.keyboard.grabbed.contains(kToggle));
    }

    // The user's combination is kept; a cleared or unreadable entry gets its default back.
    void storedEntriesAtStartUp()
    {
        Rig rig;
        rig.store.setString(GlobalShortcuts::storageKey("pushToTalk"), kF5.toStoredString());
        // A bool where a combination belongs, and next a JSON entry with no modifier field; both
        // entries must end up as the defaults.
        rig.store.setBool(GlobalShortcuts::storageKey("toggleRecording"), true);
        rig.store.setString(
            GlobalShortcuts::storageKey("cancelRecording"), "{\"carbonKeyCode\":53}");
        rig.start();
        QCOMPARE(rig.shortcuts->combination("pushToTalk"), kF5);
        QCOMPARE(rig.shortcuts->combination("toggleRecording"), kToggle);
        QCOMPARE(rig.shortcuts->combination("cancelRecording"), kEscape);
        // The stored combination replaces the default in the grab, and the default is not grabbed
        // beside it.
        QVERIFY(rig.keyboard.grabbed.contains(kF5));
        QVERIFY(!rig.keyboard.grabbed.contains(kMain));
    }

    // K = main shortcut, T = toggle shortcut, C = cancel shortcut; + press, - release.
    // flags = isHotkeyPressed then isPushToTalkActive, after the sequence.
    void keyEvents_data()
    {
        // Each row gives the mode, the key sequence, the callbacks expected in order, and the
        // flags after the sequence.
        QTest::addColumn<RecordingMode>("mode");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("flags");
        const auto ptt = RecordingMode::pushToTalk;
        QTest::newRow("ptt hold") << ptt << QStringList { "K+" } << QStringList { "start" } << "11";
        // The second press during a hold is ignored and logged, so one start and one stop.
        QTest::newRow("ptt down down up")
            << ptt << QStringList { "K+", "K+", "K-" } << QStringList { "start", "stop" } << "00";
        QTest::newRow("ptt release without press")
            << ptt << QStringList { "K-" } << QStringList {} << "00";
        // Cancel ends the hold, so the later release calls no stop.
        QTest::newRow("ptt cancel during hold, then release")
            << ptt << QStringList { "K+", "C+", "K-" } << QStringList { "start", "cancel" } << "00";
        // The toggle shortcut fires its own callback and leaves the hold active, hence "11".
        QTest::newRow("ptt toggle shortcut keeps the hold")
            << ptt << QStringList { "K+", "T+" } << QStringList { "start", "toggle" } << "11";
        QTest::newRow("ptt two holds") << ptt << QStringList { "K+", "K-", "K+", "K-" }
                                       << QStringList { "start", "stop", "start", "stop" } << "00";
        // In toggle mode a press marks the hotkey pressed but never starts push-to-talk; the
        // release clears it.
        QTest::newRow("toggle press")
            << RecordingMode::toggle << QStringList { "K+" } << QStringList { "toggle" } << "10";
        QTest::newRow("toggle press release press release")
            << RecordingMode::toggle << QStringList { "K+", "K-", "K+", "K-" }
            << QStringList { "toggle", "toggle" } << "00";
        QTest::newRow("toggle cancel") << RecordingMode::toggle << QStringList { "K+", "C+" }
                                       << QStringList { "toggle", "cancel" } << "00";
        QTest::newRow("voice activated press")
            << RecordingMode::voiceActivated << QStringList { "K+" } << QStringList { "toggle" }
            << "10";
        // The toggle shortcut never sets the pressed flag, so two presses without a release end at
        // "00".
        QTest::newRow("voice activated toggle shortcut")
            << RecordingMode::voiceActivated << QStringList { "T+", "T+" }
            << QStringList { "toggle", "toggle" } << "00";
    }
    void keyEvents()
    {
        QFETCH(RecordingMode, mode);
        QFETCH(QStringList, events);
        QFETCH(QStringList, calls);
        QFETCH(QString, flags);
        Rig rig;
        rig.settings.setRecordingMode(mode);
        rig.start();
        rig.service->setDictationActive(true); // Escape is registered only then
        LogCapture out;
        for (const auto& event : events)
            rig.send(event);
        QCOMPARE(rig.calls, calls);
        QCOMPARE(rig.flags(), flags);
        // K+ presses not answered by a start: "ptt down down up" gives 2 - 1 = 1 and "ptt two
        // holds" gives 2 - 2 = 0.
        const int repeats = events.count("K+") - calls.count("start");
        // Only push-to-talk records starts, so only there does the difference count ignored
        // repeats.
        if (mode == RecordingMode::pushToTalk)
            QCOMPARE(
                out.lines().count("[HotkeyService] Already in push-to-talk, ignoring"), repeats);
    }

    // The immediate line tells the mode at the event; the handling reads it again later.
    void modeIsReadWhenTheEventIsHandled()
    {
        Rig rig;
        rig.start();
        LogCapture out;
        // The press is queued while the mode is still the default; the mode changes before the
        // handling runs, and the handling sees push-to-talk.
        rig.keyboard.press(kMain);
        rig.settings.setRecordingMode(RecordingMode::pushToTalk);
        QCoreApplication::processEvents();
        QCOMPARE(rig.calls, QStringList { "start" });
        QVERIFY(out.lines().contains("[HotkeyService] Ctrl+Shift+Space KEY DOWN - mode: Toggle"));
        rig.send("K-");
        QVERIFY(out.lines().contains("[HotkeyService] handleMainShortcutKeyUp - mode: pushToTalk"));
        QCOMPARE(rig.calls, (QStringList { "start", "stop" }));
    }

    void pressBeforeTheCallbacksAreInstalled()
    {
        Rig rig;
        rig.settings.setRecordingMode(RecordingMode::pushToTalk);
        rig.start(false);
        LogCapture out;
        rig.send("K+");
        // Both flags are set even though the start callback is missing, and an error line is
        // logged.
        QCOMPARE(rig.flags(), QString("11"));
        QVERIFY(out.lines().contains("[HotkeyService] ERROR: onRecordingStart is nil!"));
        rig.send("K-"); // stop and cancel skip a missing callback silently
        QCOMPARE(rig.flags(), QString("00"));
    }

    void flagChangesAreObservable()
    {
        Rig rig;
        rig.settings.setRecordingMode(RecordingMode::pushToTalk);
        rig.start();
        QSignalSpy pressed(rig.service.get(), &HotkeyService::isHotkeyPressedChanged);
        QSignalSpy hold(rig.service.get(), &HotkeyService::isPushToTalkActiveChanged);
        rig.send("K+");
        rig.send("K-");
        // Each flag signals once on press and once on release; the last hold value is false.
        QCOMPARE(pressed.size(), 2);
        QCOMPARE(hold.size(), 2);
        QCOMPARE(hold.last().first().toBool(), false);
    }

    // After a reset the three defaults are stored and registered, and each press is handled
    // exactly once: the actions are not attached a second time.
    void resetKeepsEachActionOnce()
    {
        Rig rig;
        rig.start();
        rig.shortcuts->setCombination(kF5, "pushToTalk");
        // Clearing the toggle entry removes its grab.
        rig.shortcuts->setCombination(std::nullopt, "toggleRecording");
        QVERIFY(rig.keyboard.grabbed.contains(kF5));
        QVERIFY(!rig.keyboard.grabbed.contains(kToggle));

        // The reset stores and grabs the defaults again and releases the user's combination.
        rig.service->resetToDefaults();
        QCOMPARE(rig.shortcuts->combination("pushToTalk"), kMain);
        QCOMPARE(rig.shortcuts->combination("toggleRecording"), kToggle);
        QVERIFY(!rig.keyboard.grabbed.contains(kF5));
        rig.service->setDictationActive(true);
        // Default mode: the press toggles, the release does nothing, T toggles and C cancels.
        for (const auto& event : { "K+", "K-", "T+", "C+" })
            rig.send(event);
        QCOMPARE(rig.calls, (QStringList { "toggle", "toggle", "cancel" }));

        // A second reset must not attach the actions again: a duplicate would show as two toggle
        // entries for one press.
        rig.service->resetToDefaults();
        rig.calls.clear();
        rig.send("K+");
        QCOMPARE(rig.calls, QStringList { "toggle" });
    }

    // Escape alone would be taken from every application: it is registered only while a
    // dictation runs. A cancel shortcut with modifiers is registered all the time.
    void bareCancelKeyOnlyWhileDictating()
    {
        Rig rig;
        rig.start();
        QVERIFY(!rig.keyboard.grabbed.contains(kEscape));
        // Not grabbed, so the press is refused and nothing reaches the service.
        QVERIFY(!rig.keyboard.press(kEscape));

        rig.service->setDictationActive(true);
        QVERIFY(rig.keyboard.grabbed.contains(kEscape));
        rig.send("C+");
        QCOMPARE(rig.calls, QStringList { "cancel" });

        rig.service->setDictationActive(false);
        QVERIFY(!rig.keyboard.grabbed.contains(kEscape));

        // A cancel combination with a modifier, grabbed even with no dictation running.
        const KeyCombination controlX = KeyCombination::fromEventFlags(7, 0x40000);
        rig.shortcuts->setCombination(controlX, "cancelRecording");
        QVERIFY(rig.keyboard.grabbed.contains(controlX));
        // Going back to the bare key drops the modified grab and, with no dictation running, grabs
        // nothing.
        rig.shortcuts->setCombination(kEscape, "cancelRecording");
        QVERIFY(!rig.keyboard.grabbed.contains(controlX));
        QVERIFY(!rig.keyboard.grabbed.contains(kEscape));
    }

    // A new combination answers at once; the old one is given back to other applications.
    void changedCombinationIsRegisteredAgain()
    {
        Rig rig;
        rig.settings.setRecordingMode(RecordingMode::toggle);
        rig.start();
        rig.shortcuts->setCombination(kF5, "pushToTalk");
        // The old main combination is released, so pressing it is refused.
        QVERIFY(!rig.keyboard.grabbed.contains(kMain));
        QVERIFY(!rig.keyboard.press(kMain));
        rig.keyboard.press(kF5);
        QCoreApplication::processEvents();
        QCOMPARE(rig.calls, QStringList { "toggle" });
    }

    void shortcutHeldByAnotherProgram()
    {
        Rig rig;
        // The fake refuses only the toggle default; the other registrations must still succeed.
        rig.keyboard.heldByOtherPrograms = { kToggle };
        LogCapture out;
        rig.start();
        const QString line = "[GlobalShortcuts] Could not register Ctrl+Shift+R for "
                             "\"toggleRecording\": another program already uses it";
        // The refusal is logged exactly once at start-up.
        QCOMPARE(out.lines().count(line), 1);
        QVERIFY(!rig.shortcuts->isRegistered("toggleRecording"));
        QVERIFY(rig.shortcuts->isRegistered("pushToTalk"));
        // The main shortcut still works in the default mode and gives a toggle.
        rig.send("K+");
        QCOMPARE(rig.calls, QStringList { "toggle" });

        // Another dictation does not retry it; storing the combination anew does.
        rig.service->setDictationActive(true);
        // Starting a dictation does not try the failed combination again, so the line count stays
        // one.
        QCOMPARE(out.lines().count(line), 1);
        rig.keyboard.heldByOtherPrograms.clear();
        // Storing the combination again after the conflict is gone registers it.
        rig.shortcuts->setCombination(kToggle, "toggleRecording");
        QVERIFY(rig.shortcuts->isRegistered("toggleRecording"));
    }

    void noX11Session()
    {
        Rig rig;
        rig.keyboard.available = false;
        LogCapture out;
        // The Rig constructor built the shortcuts while the keyboard was available, so they are
        // rebuilt after the change.
        rig.shortcuts = std::make_unique<GlobalShortcuts>(rig.store, rig.keyboard);
        rig.start();
        QVERIFY(out.text().contains("[GlobalShortcuts] Global shortcuts are unavailable"));
        // The default is still stored and readable even though nothing could be registered.
        QCOMPARE(rig.shortcuts->combination("pushToTalk"), kMain);
        QVERIFY(!rig.shortcuts->isRegistered("pushToTalk"));
    }

    // The component keeps the actions for the process's life; the service may be gone.
    void keyEventAfterTheServiceIsGone()
    {
        Rig rig;
        rig.start();
        // Only the service is destroyed; the shortcuts and the fake keyboard live on.
        rig.service.reset();
        LogCapture out;
        rig.keyboard.press(kMain);
        rig.keyboard.release(kMain);
        rig.keyboard.press(kToggle);
        // One processEvents handles all three queued key events.
        QCoreApplication::processEvents();
        QVERIFY(out.lines().contains("[HotkeyService] Ctrl+Shift+Space KEY DOWN - mode: nil"));
        QVERIFY(out.lines().contains("[HotkeyService] Ctrl+Shift+Space KEY UP - mode: nil"));
        // With the service gone the log reports no mode and no callback fires.
        QVERIFY(rig.calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHotkeyService)
#include "tst_hotkeyservice.moc"
