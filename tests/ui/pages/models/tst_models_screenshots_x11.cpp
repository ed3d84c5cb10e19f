/*
 * Captures screenshots of the main window's Models page in six model states, each in the light and
 * the dark palette. models_data makes twelve rows, each state once plain and once with a "-dark"
 * suffix. models sets the palette, sets up a PageFixture's settings and dictation for the state,
 * builds the window on them, shows the Models section and saves a settled image. The "loaded" and
 * "nothing" rows also save a scrolled image of the page. cleanup restores the light palette after
 * each row so a dark row cannot carry over into the next.
 */
#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "dictation/WhisperService.h"
#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

// The main window on the Models page with nothing loaded, one model downloading, one loaded,
// and loads that failed, in the default and a dark palette, saved under artifacts/ui/ for a
// look.
class TestModelsScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void models_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("dark");
        for (const char* state :
            { "nothing", "downloading", "loaded", "failed", "refused", "redirected" }) {
            // The "nothing" row matches no branch below, so the fixture keeps its defaults.
            QTest::newRow(state) << QString(state) << false;
            QTest::newRow(qPrintable(QString(state) + "-dark")) << QString(state) << true;
        }
    }
    void models()
    {
        QFETCH(QString, state);
        QFETCH(bool, dark);
        // The palette is chosen before the fixture and window exist, so the window is built under
        // it.
        screenshot::usePalette(dark);
        PageFixture fixture;
        if (state == "downloading") {
            fixture.settings.setSelectedModel(WhisperModelVariant::small);
            fixture.dictation.setLoading(true);
            fixture.dictation.setProgress(0.456);
            fixture.dictation.setStatusMessage("Download in progress...");
        } else if (state == "loaded") {
            fixture.settings.setSelectedModel(WhisperModelVariant::largev3Turbo);
            fixture.dictation.setLoaded(true, WhisperModelVariant::largev3Turbo);
        } else if (state == "failed") {
            fixture.dictation.setState(
                TranscriptionState::error(TranscriptionError::modelLoadFailed(
                    "The download of ggml-base-q8_0.bin failed: the server answered HTTP 404 Not "
                    "Found")));
        } else if (state == "refused") {
            // A file on disk the engine refused: the page names the model and points below.
            fixture.dictation.setState(
                TranscriptionState::error(TranscriptionError::modelLoadFailed(
                    "The model file of Large v3 Turbo (Recommended) cannot be used. "
                    + WhisperService::modelsPageAdvice())));
        } else if (state == "redirected") {
            // The longest refusal, beside the model kept in use.
            fixture.settings.setSelectedModel(WhisperModelVariant::tiny);
            // Here a model stays loaded while a load error is set, so the page shows both at once.
            fixture.dictation.setLoaded(true, WhisperModelVariant::tiny);
            fixture.dictation.setLoadError(TranscriptionError::modelLoadFailed(
                "The download of ggml-large-v3-turbo-q8_0.bin was refused: the server redirected "
                "it to an address that is not secure. If this network has a sign-in page, sign in "
                "with a web browser first, then try again. Still using Tiny (Multilingual)."));
        }
        // The window uses the fixture's services and dictation, and it is declared after the
        // fixture so it is destroyed first.
        MainAppWindow window(fixture.services(), fixture.dictation);
        QVERIFY(screenshot::showPage(window, NavigationSection::models));
        const QString name = screenshot::variant("main-models-" + state, dark);
        // An empty result from saveSettled fails the row.
        QVERIFY(!screenshot::saveSettled(&window, name).isEmpty());
        if (state == "loaded" || state == "nothing") {
            // findChild returns the first QScrollArea under the current page.
            auto* page = window.mainAppView()->currentPage()->findChild<QScrollArea*>();
            QVERIFY(!screenshot::saveScrolled(&window, page, name).isEmpty());
        }
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestModelsScreenshots)
#include "tst_models_screenshots_x11.moc"
