/*
 * Tests for the shortcut recorder widget against a page fixture that supplies a settings store, a
 * fake keyboard and the shortcut registry. Each test builds a Rig, which runs the hotkey service
 * on that fixture. It then starts recording, either by clicking the field or by calling
 * startRecording, and types a chord with QTest. Three things are checked: the string in the store,
 * the text and message the recorder shows, and which chords the fake keyboard holds grabbed.
 * Expected stored strings come from KeyCombination::toStoredString through storedForm, so they
 * follow the stored format instead of spelling it out.
 */
#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "desktop/HotkeyService.h"
#include "support/PageFixture.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/ShortcutRecorder.h"

using platform::KeyCombination;

namespace {

// Control plus Shift in KeyCombination's own modifier bits. Qt's modifier flags are used for the
// key events.
constexpr int kCtrlShift = KeyCombination::controlKey | KeyCombination::shiftKey;

// The shortcut service on the page fixture's store and fake keyboard, defaults stored.
struct Rig
{
    PageFixture fixture;
    // Declared after fixture, so the service is built from members that already exist; members are
    // constructed in declaration order, so swapping these two would pass the service references to
    // members not yet built.
    HotkeyService hotkeys { fixture.shortcuts, fixture.settings, fixture.accessibility };

    QString stored(const QString& name) const
    {
        // A missing key reads as "none", the same word a cleared shortcut is compared with.
        return fixture.store.string(platform::GlobalShortcuts::storageKey(name)).value_or("none");
    }
    bool grabbed(const KeyCombination& combination) const
    {
        // True only while the fake keyboard currently holds the chord.
        return fixture.keyboard.grabbed.contains(combination);
    }
};

QString storedForm(int keyCode, int modifiers)
{
    // Builds the expected stored string from a key code and a modifier mask.
    return KeyCombination { keyCode, modifiers }.toStoredString();
}

} // namespace

// The recorder of a named shortcut: what a chord is stored as, what it refuses, and what the
// shortcut service registers afterwards.
class TestShortcutRecorder : public QObject
{
    Q_OBJECT
private slots:
    void recordsAChord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Qt modifiers for the simulated key events; the stored column holds KeyCombination's form
        // instead.
        const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("Ctrl+Shift+R")
            << HotkeyService::toggleRecording << int(Qt::Key_R) << Qt::KeyboardModifiers(ctrlShift)
            << storedForm(15, 4608) << "Ctrl+Shift+R";
        // With Shift, Qt names the symbol on the key; the key is stored.
        QTest::newRow("Ctrl+Shift+1 as !")
            << HotkeyService::pushToTalk << int(Qt::Key_Exclam) << Qt::KeyboardModifiers(ctrlShift)
            << storedForm(18, 4608) << "Ctrl+Shift+1";
        // As with the Exclam row, the key Qt reports is not what is shown: Key_Backtab is shown as
        // Shift+Tab.
        QTest::newRow("Shift+Tab as Backtab")
            << HotkeyService::pushToTalk << int(Qt::Key_Backtab)
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << storedForm(48, 512) << "Shift+Tab";
        QTest::newRow("Alt+F5") << HotkeyService::pushToTalk << int(Qt::Key_F5)
                                << Qt::KeyboardModifiers(Qt::AltModifier) << storedForm(96, 2048)
                                << "Alt+F5";
        QTest::newRow("Super+Space")
            << HotkeyService::toggleRecording << int(Qt::Key_Space)
            << Qt::KeyboardModifiers(Qt::MetaModifier) << storedForm(49, 256) << "Super+Space";
    }
    void recordsAChord()
    {
        QFETCH(QString, name);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Rig rig;
        // Ctrl+Alt+F1 first, so that the chord recorded is a change.
        rig.fixture.shortcuts.setCombination(
            KeyCombination { 122, KeyCombination::controlKey | KeyCombination::optionKey }, name);
        // The starting chord must be registered and grabbed, so the later check that it was
        // released means something.
        const auto before = rig.fixture.shortcuts.combination(name);
        QVERIFY(before && rig.grabbed(*before));
        ShortcutRecorder recorder(rig.fixture.shortcuts, name);
        // A click on the field starts recording and replaces its text with the prompt.
        QTest::mouseClick(recorder.field(), Qt::LeftButton);
        QVERIFY(recorder.isRecording());
        QCOMPARE(recorder.fieldText(), QString("Type shortcut…"));
        // A single key press with modifiers both records the chord and ends recording.
        QTest::keyClick(recorder.field(), Qt::Key(key), modifiers);
        QVERIFY(!recorder.isRecording());
        QCOMPARE(rig.stored(name), stored);
        QCOMPARE(recorder.fieldText(), shown);
        QCOMPARE(recorder.message(), QString());
        // Registered at once, and the old chord let go.
        const auto after = KeyCombination::fromStoredString(stored);
        QVERIFY(rig.fixture.shortcuts.isRegistered(name));
        QVERIFY(rig.grabbed(*after));
        QVERIFY(!rig.grabbed(*before));
    }

    // A bare Escape for cancelling is recorded and stored as 53/0, but registered only while a
    // dictation runs.
    void bareEscapeForCancelIsHeldBackUntilADictation()
    {
        Rig rig;
        const KeyCombination escape { 53, 0 };
        // A different chord is set first, so the stored 53/0 afterwards can only come from the
        // recording.
        rig.fixture.shortcuts.setCombination(KeyCombination { 7, kCtrlShift }, // Ctrl+Shift+X
            HotkeyService::cancelRecording);
        ShortcutRecorder recorder(rig.fixture.shortcuts, HotkeyService::cancelRecording);
        recorder.startRecording();
        QTest::keyClick(recorder.field(), Qt::Key_Escape);
        QCOMPARE(rig.stored(HotkeyService::cancelRecording), storedForm(53, 0));
        // Stored, yet not grabbed while no dictation is active.
        QVERIFY(!rig.grabbed(escape));
        QCOMPARE(recorder.message(), QString());
        // Turning the dictation on makes the hotkey service grab the stored Escape.
        rig.hotkeys.setDictationActive(true);
        QVERIFY(rig.grabbed(escape));
    }

    void refusesKeysTheStoredFormCannotHold_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("named");
        QTest::newRow("Print") << int(Qt::Key_Print) << Qt::KeyboardModifiers(Qt::ControlModifier)
                               << "Print";
        QTest::newRow("volume key")
            << int(Qt::Key_VolumeUp) << Qt::KeyboardModifiers() << "Volume Up";
        // Its key code is not the main keyboard's 5.
        QTest::newRow("keypad 5") << int(Qt::Key_5) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << "Keypad";
        QTest::newRow("F24") << int(Qt::Key_F24) << Qt::KeyboardModifiers() << "F24";
    }
    void refusesKeysTheStoredFormCannotHold()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, named);
        Rig rig;
        // Holds whatever the rig stored by default; a refused key must leave it unchanged.
        const QString before = rig.stored(HotkeyService::toggleRecording);
        ShortcutRecorder recorder(rig.fixture.shortcuts, HotkeyService::toggleRecording);
        recorder.startRecording();
        QTest::keyClick(recorder.field(), Qt::Key(key), modifiers);
        QCOMPARE(rig.stored(HotkeyService::toggleRecording), before);
        // A refusal keeps the recorder recording, so the next chord can be typed without another
        // click.
        QVERIFY(recorder.isRecording());
        QVERIFY2(recorder.message().contains("can't be part of a shortcut"),
            qPrintable(recorder.message()));
        // The message must name the refused key, for example "Volume Up" for Key_VolumeUp.
        QVERIFY2(recorder.message().contains(named), qPrintable(recorder.message()));
        // The next chord is recorded, and the refusal goes.
        QTest::keyClick(recorder.field(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(rig.stored(HotkeyService::toggleRecording),
            storedForm(40, KeyCombination::controlKey | KeyCombination::optionKey));
        QCOMPARE(recorder.message(), QString());
    }

    // A chord another of our shortcuts has would run both on every press: refused.
    void refusesAChordAnotherShortcutHas()
    {
        Rig rig;
        ShortcutRecorder recorder(rig.fixture.shortcuts, HotkeyService::pushToTalk);
        recorder.startRecording();
        QTest::keyClick(recorder.field(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        // pushToTalk keeps its default stored value after the refusal.
        QCOMPARE(rig.stored(HotkeyService::pushToTalk), storedForm(49, kCtrlShift));
        QVERIFY(recorder.isRecording());
        QCOMPARE(recorder.message(),
            QString("Ctrl+Shift+R is already another Quillmar shortcut. Choose a different one."));
        // Its own chord again is no conflict.
        QTest::keyClick(recorder.field(), Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!recorder.isRecording());
        QCOMPARE(recorder.message(), QString());
    }

    // Modifiers alone are shown as they are held; clicking again stops without a change.
    void modifiersAloneAndStoppingChangeNothing()
    {
        Rig rig;
        // A snapshot of the whole store, compared at the end to show that nothing was written.
        const auto keys = rig.fixture.storeSnapshot();
        ShortcutRecorder recorder(rig.fixture.shortcuts, HotkeyService::pushToTalk);
        QCOMPARE(recorder.fieldText(), QString("Ctrl+Shift+Space"));
        recorder.startRecording();
        QTest::keyPress(recorder.field(), Qt::Key_Control, Qt::ControlModifier);
        QTest::keyPress(recorder.field(), Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        // While only modifiers are held, the field shows them followed by an ellipsis and records
        // nothing.
        QCOMPARE(recorder.fieldText(), QString("Ctrl+Shift+…"));
        // Let go of both: the prompt again.
        QTest::keyRelease(recorder.field(), Qt::Key_Shift, Qt::ControlModifier);
        QCOMPARE(recorder.fieldText(), QString("Type shortcut…"));
        // A second click on the field stops recording and brings back the stored chord's text.
        QTest::mouseClick(recorder.field(), Qt::LeftButton);
        QVERIFY(!recorder.isRecording());
        QCOMPARE(recorder.fieldText(), QString("Ctrl+Shift+Space"));
        QCOMPARE(rig.fixture.storeSnapshot(), keys);
    }

    void clearingRemovesTheShortcut()
    {
        Rig rig;
        const KeyCombination toggle { 15, kCtrlShift };
        ShortcutRecorder recorder(rig.fixture.shortcuts, HotkeyService::toggleRecording);
        // The clear button shows only while a chord is set.
        QVERIFY(recorder.clearButton()->isVisibleTo(&recorder));
        QTest::mouseClick(recorder.clearButton(), Qt::LeftButton);
        // Clearing removes the stored value, so stored() falls back to "none", and the keyboard
        // lets the chord go.
        QCOMPARE(rig.stored(HotkeyService::toggleRecording), QString("none"));
        QVERIFY(!rig.grabbed(toggle));
        QCOMPARE(recorder.fieldText(), QString("Not set"));
        QVERIFY(!recorder.clearButton()->isVisibleTo(&recorder));
    }

    // The chord is stored, but the user is told it does nothing while another program has it;
    // the next chord that registers takes the message away.
    void saysWhenAnotherProgramHoldsTheChord()
    {
        Rig rig;
        const KeyCombination held { 38, KeyCombination::controlKey | KeyCombination::optionKey };
        // The fake keyboard will refuse to grab this chord, as if another program held it.
        rig.fixture.keyboard.heldByOtherPrograms = { held };
        ShortcutRecorder recorder(rig.fixture.shortcuts, HotkeyService::toggleRecording);
        recorder.startRecording();
        QTest::keyClick(recorder.field(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        // The chord is still written to the store even though registration failed.
        QCOMPARE(rig.stored(HotkeyService::toggleRecording), held.toStoredString());
        QVERIFY(!rig.fixture.shortcuts.isRegistered(HotkeyService::toggleRecording));
        QCOMPARE(recorder.message(),
            QString("Another program already uses Ctrl+Alt+J, so it can't start anything here. "
                    "Choose another shortcut."));
        // A recorder built later (the page shown again) still says so.
        ShortcutRecorder later(rig.fixture.shortcuts, HotkeyService::toggleRecording);
        QCOMPARE(later.message(), recorder.message());
        recorder.startRecording();
        QTest::keyClick(recorder.field(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        // A chord that registers clears the message in both recorders, so both follow the same
        // registration result.
        QCOMPARE(recorder.message(), QString());
        QCOMPARE(later.message(), QString());
    }

    // Without an X11 display the chord is still stored, and the user learns why it does nothing.
    void saysWhenTheSessionHasNoGlobalShortcuts()
    {
        PageFixture fixture;
        // The fake keyboard is marked unavailable, standing for a session without global
        // shortcuts.
        fixture.keyboard.available = false;
        ShortcutRecorder recorder(fixture.shortcuts, HotkeyService::toggleRecording);
        // The message is there from construction, before any chord is typed.
        QVERIFY(recorder.message().startsWith("Global shortcuts need an X11 session"));
        recorder.startRecording();
        QTest::keyClick(recorder.field(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(recorder.fieldText(), QString("Ctrl+Shift+R"));
        // Recording a chord does not clear this message, unlike the message about another program.
        QVERIFY(recorder.message().startsWith("Global shortcuts need an X11 session"));
    }

    // A chord typed into the recorder is not also a shortcut of the window it sits in.
    void windowShortcutsStayQuietWhileRecording()
    {
        Rig rig;
        QWidget window;
        auto* recorder
            = new ShortcutRecorder(rig.fixture.shortcuts, HotkeyService::pushToTalk, &window);
        auto* action = new QAction(&window);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
        window.addAction(action);
        QSignalSpy triggered(action, &QAction::triggered);
        window.show();
        window.activateWindow();
        // The window must be active for its shortcuts to be live, so their silence during
        // recording means something.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        recorder->startRecording();
        // Focus reaches the field only after events are processed, so the check is retried until
        // it does.
        QTRY_VERIFY(recorder->field()->hasFocus());
        QTest::keyClick(recorder->field(), Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 0);
        // The Ctrl+Comma press the window's action would have taken is stored instead, with only
        // the Control bit.
        QCOMPARE(rig.stored(HotkeyService::pushToTalk), storedForm(43, KeyCombination::controlKey));
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestShortcutRecorder)
#include "tst_shortcutrecorder.moc"
