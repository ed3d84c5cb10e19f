#include <memory>

#include <QProcess>
#include <QTest>

#include "platform/SystemAccessibilityQuery.h"
#include "support/FakePrompter.h"
#include "platform/AccessibilityQuery.h"
#include "platform/X11Connection.h"
#include "desktop/HotkeyService.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "support/X11Shortcuts.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

void xdotool(const QStringList& arguments)
{
    QCOMPARE(QProcess::execute("xdotool", arguments), 0);
}

// The real component on the test's X server, with the four callbacks counted.
struct Rig : X11ShortcutsRig
{
    FakePrompter prompter;
    platform::SystemAccessibilityQuery accessibility { prompter };
    std::unique_ptr<HotkeyService> service;
    QStringList calls;

    explicit Rig(RecordingMode mode)
    {
        settings.setRecordingMode(mode);
        service = std::make_unique<HotkeyService>(shortcuts, settings, accessibility);
        service->onRecordingStart = [this] { calls << "start"; };
        service->onRecordingStop = [this] { calls << "stop"; };
        service->onRecordingToggle = [this] { calls << "toggle"; };
        service->onRecordingCancel = [this] { calls << "cancel"; };
    }
};

} // namespace

class TestShortcutsX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QVERIFY(platform::X11Connection::forProcess());
    }

    // Held past the auto-repeat delay, the key still gives one press and one release.
    void heldShortcutIsOnePressAndOneRelease()
    {
        Rig rig(RecordingMode::pushToTalk);
        QVERIFY(rig.shortcuts.isRegistered(HotkeyService::pushToTalk));
        xdotool({ "keydown", "ctrl+shift+space" });
        QTRY_COMPARE(rig.calls, QStringList { "start" });
        QTest::qWait(1200);
        QCOMPARE(rig.calls, QStringList { "start" });
        QVERIFY(rig.service->isPushToTalkActive());
        xdotool({ "keyup", "ctrl+shift+space" });
        QTRY_COMPARE(rig.calls, (QStringList { "start", "stop" }));
        QVERIFY(!rig.service->isPushToTalkActive());
    }

    // Modifiers let go first: the release of Space still ends the hold.
    void releaseWithoutModifiers()
    {
        Rig rig(RecordingMode::pushToTalk);
        xdotool({ "keydown", "ctrl+shift+space" });
        QTRY_COMPARE(rig.calls, QStringList { "start" });
        xdotool({ "keyup", "ctrl" });
        xdotool({ "keyup", "shift" });
        xdotool({ "keyup", "space" });
        QTRY_COMPARE(rig.calls, (QStringList { "start", "stop" }));
    }

    // Caps Lock or Num Lock on must not hide the shortcut.
    void lockKeysDoNotMatter()
    {
        Rig rig(RecordingMode::toggle);
        xdotool({ "key", "Num_Lock" });
        xdotool({ "key", "ctrl+shift+r" });
        QTRY_COMPARE(rig.calls, QStringList { "toggle" });
        xdotool({ "key", "Num_Lock" });
        xdotool({ "key", "Caps_Lock" });
        xdotool({ "key", "ctrl+shift+r" });
        QTRY_COMPARE(rig.calls, (QStringList { "toggle", "toggle" }));
        xdotool({ "key", "Caps_Lock" });
    }

    // Escape stays with the other applications while no dictation runs.
    void escapeIsGrabbedOnlyWhileDictating()
    {
        Rig rig(RecordingMode::toggle);
        OtherX11Client other;
        QVERIFY(other.canGrab(XK_Escape, 0));

        rig.service->setDictationActive(true);
        QVERIFY(!other.canGrab(XK_Escape, 0));
        xdotool({ "key", "Escape" });
        QTRY_COMPARE(rig.calls, QStringList { "cancel" });

        rig.service->setDictationActive(false);
        QVERIFY(other.canGrab(XK_Escape, 0));
    }

    void changedShortcutIsGrabbedAgain()
    {
        Rig rig(RecordingMode::toggle);
        rig.shortcuts.setCombination(platform::KeyCombination { 96, 0 }, HotkeyService::pushToTalk);
        OtherX11Client other;
        QVERIFY(other.canGrab(XK_space, ControlMask | ShiftMask));
        xdotool({ "key", "F5" });
        QTRY_COMPARE(rig.calls, QStringList { "toggle" });
    }

    // A stored key with no X11 counterpart (an Fn combination, an unknown code) is reported
    // and the other shortcuts keep working.
    void unusableStoredKey()
    {
        Rig rig(RecordingMode::toggle);
        LogCapture out;
        rig.shortcuts.setCombination(
            platform::KeyCombination { 96, platform::KeyCombination::functionKey },
            HotkeyService::toggleRecording);
        QVERIFY(out.lines().contains("[GlobalShortcuts] Could not register Fn+F5 for "
                                     "\"toggleRecording\": this key cannot be used as a global "
                                     "shortcut here"));
        QVERIFY(!rig.shortcuts.isRegistered(HotkeyService::toggleRecording));
        xdotool({ "key", "ctrl+shift+space" });
        QTRY_COMPARE(rig.calls, QStringList { "toggle" });
    }

    void shortcutHeldByAnotherProgram()
    {
        OtherX11Client other;
        QVERIFY(other.grab(XK_r, ControlMask | ShiftMask));
        LogCapture out;
        Rig rig(RecordingMode::toggle);
        QVERIFY(out.lines().contains(
            "[GlobalShortcuts] Could not register Ctrl+Shift+R for \"toggleRecording\": another "
            "program already uses it"));
        QVERIFY(!rig.shortcuts.isRegistered(HotkeyService::toggleRecording));
        QVERIFY(rig.shortcuts.isRegistered(HotkeyService::pushToTalk));
        xdotool({ "key", "ctrl+shift+space" });
        QTRY_COMPARE(rig.calls, QStringList { "toggle" });
    }
};

QTEST_GUILESS_MAIN(TestShortcutsX11)
#include "tst_shortcuts_x11.moc"
