/*
 * Captures the main window on the Configuration page for each state in a light and a dark palette,
 * and only in the x11 environment. A row shows the page, saves a settled capture, then moves the
 * page's scroll area to halfway and to the bottom and captures each. The defaults state also
 * captures the first shortcut recorder while it waits with Ctrl held. The translating state
 * prepares the fixture before the window is built, and cleanup restores the light palette so the
 * next row starts from it.
 */
#include <QApplication>
#include <QScrollArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "desktop/HotkeyService.h"
#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/ShortcutRecorder.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

// The main window on the Configuration page, top and bottom, in the default and a dark
// palette; once with a shortcut another program holds and the translation note showing.
class TestConfigurationScreenshots : public QObject
{
    Q_OBJECT
private slots:
    // Checks for the x11 environment before any row runs.
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void configuration_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("dark");
        // Each state gets a light row and a row with a -dark suffix.
        for (const char* state : { "defaults", "translating" }) {
            QTest::newRow(state) << QString(state) << false;
            QTest::newRow(qPrintable(QString(state) + "-dark")) << QString(state) << true;
        }
    }
    void configuration()
    {
        QFETCH(QString, state);
        QFETCH(bool, dark);
        screenshot::usePalette(dark);
        PageFixture fixture;
        // These settings and the held chord must be in place before HotkeyService and the window
        // are built, so the page shows them from its first paint.
        if (state == "translating") {
            const int ctrlShift
                = platform::KeyCombination::controlKey | platform::KeyCombination::shiftKey;
            fixture.keyboard.heldByOtherPrograms = { { 15, ctrlShift } };
            fixture.settings.setTranscriptionLanguage(TranscriptionLanguage::german);
            fixture.settings.setTranslateToEnglish(true);
            fixture.settings.setRecordingMode(RecordingMode::pushToTalk);
        }
        HotkeyService hotkeys(fixture.shortcuts, fixture.settings, fixture.accessibility);
        MainAppWindow window(fixture.services(), fixture.dictation);
        QVERIFY(screenshot::showPage(window, NavigationSection::configuration));
        const QString name = screenshot::variant("main-configuration-" + state, dark);
        QVERIFY(!screenshot::saveSettled(&window, name).isEmpty());
        if (state == "defaults") {
            // The first recorder waiting for a chord, Ctrl held.
            auto* recorder = window.findChild<ShortcutRecorder*>();
            recorder->startRecording();
            QTest::keyPress(recorder->field(), Qt::Key_Control, Qt::ControlModifier);
            QVERIFY(!screenshot::saveSettled(&window, name + "-recording", 20).isEmpty());
            // Stopped before scrolling so the later captures show the recorder idle.
            recorder->stopRecording();
        }
        auto* page = window.mainAppView()->currentPage()->findChild<QScrollArea*>();
        for (const int step : { 1, 2 }) {
            // maximum * step / 2 gives half the range for step 1 and the bottom for step 2, e.g. a
            // maximum of 900 gives 450 then 900.
            page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum() * step / 2);
            QVERIFY(
                !screenshot::saveSettled(&window, name + "-scrolled" + QString::number(step), 20)
                     .isEmpty());
        }
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestConfigurationScreenshots)
#include "tst_configuration_screenshots_x11.moc"
