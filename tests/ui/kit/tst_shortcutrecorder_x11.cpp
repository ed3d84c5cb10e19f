#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "desktop/HotkeyService.h"
#include "platform/X11Connection.h"
#include "support/FakeAccessibilityQuery.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "support/X11Shortcuts.h"
#include "ui/kit/ShortcutRecorder.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// The real shortcut service on the test's X server, with its toggles counted.
struct Rig : X11ShortcutsRig
{
    FakeAccessibilityQuery accessibility;
    HotkeyService hotkeys { shortcuts, settings, accessibility };
    int toggles = 0;

    Rig()
    {
        settings.setRecordingMode(RecordingMode::toggle);
        hotkeys.onRecordingToggle = [this] { ++toggles; };
    }
};

} // namespace

class TestShortcutRecorderX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QVERIFY(platform::X11Connection::forProcess());
    }

    // A recorded chord is grabbed from the X server at once and the old one is let go: the
    // new keys toggle, and another client may take the old ones.
    void newChordIsGrabbedAndTheOldOneReleased()
    {
        Rig rig;
        OtherX11Client other;
        QVERIFY(!other.canGrab(XK_r, ControlMask | ShiftMask));
        ShortcutRecorder recorder(rig.shortcuts, HotkeyService::toggleRecording);
        recorder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&recorder));
        recorder.startRecording();
        QTest::keyClick(recorder.field(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(recorder.fieldText(), QString("Ctrl+Shift+K"));
        QVERIFY(!other.canGrab(XK_k, ControlMask | ShiftMask));
        QVERIFY(other.canGrab(XK_r, ControlMask | ShiftMask));
        // Recording over, the recorder lets the keyboard go; the X server hears it once the
        // application's loop runs, as it does before a user can press the next key.
        QTRY_VERIFY(other.keyboardIsFree());
        QCOMPARE(QProcess::execute("xdotool", { "key", "ctrl+shift+k" }), 0);
        QTRY_COMPARE(rig.toggles, 1);
        QCOMPARE(recorder.message(), QString());
    }

    // While recording, the keyboard is the recorder's: typing the chord another shortcut
    // holds reaches the recorder (which refuses it as taken) instead of starting a dictation.
    void recordingTakesKeysThatAreShortcuts()
    {
        Rig rig;
        QWidget window;
        auto* recorder = new ShortcutRecorder(rig.shortcuts, HotkeyService::pushToTalk, &window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        recorder->startRecording();
        QCOMPARE(QProcess::execute("xdotool", { "key", "ctrl+shift+r" }), 0);
        QTRY_VERIFY(recorder->message().startsWith("Ctrl+Shift+R is already"));
        QTest::qWait(100);
        QCOMPARE(rig.toggles, 0);
        QCOMPARE(QProcess::execute("xdotool", { "key", "ctrl+alt+p" }), 0);
        QTRY_VERIFY(!recorder->isRecording());
        QCOMPARE(recorder->fieldText(), QString("Ctrl+Alt+P"));
    }

    void chordHeldByAnotherClientIsReported()
    {
        Rig rig;
        OtherX11Client other;
        QVERIFY(other.grab(XK_j, ControlMask | Mod1Mask));
        ShortcutRecorder recorder(rig.shortcuts, HotkeyService::toggleRecording);
        recorder.startRecording();
        QTest::keyClick(recorder.field(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!rig.shortcuts.isRegistered(HotkeyService::toggleRecording));
        QVERIFY2(recorder.message().startsWith("Another program already uses Ctrl+Alt+J"),
            qPrintable(recorder.message()));
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestShortcutRecorderX11)
#include "tst_shortcutrecorder_x11.moc"
