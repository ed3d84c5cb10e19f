#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

// The main window on the Models page with nothing loaded, one model downloading and one
// loaded, in the default and a dark palette, saved under artifacts/ui/ for a look.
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
        for (const char* state : { "nothing", "downloading", "loaded", "failed" }) {
            QTest::newRow(state) << QString(state) << false;
            QTest::newRow(qPrintable(QString(state) + "-dark")) << QString(state) << true;
        }
    }
    void models()
    {
        QFETCH(QString, state);
        QFETCH(bool, dark);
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
        }
        MainAppWindow window(fixture.services(), fixture.dictation);
        QVERIFY(screenshot::showPage(window, NavigationSection::models));
        const QString name = screenshot::variant("main-models-" + state, dark);
        QVERIFY(!screenshot::saveSettled(&window, name).isEmpty());
        if (state == "loaded" || state == "nothing") {
            auto* page = window.mainAppView()->currentPage()->findChild<QScrollArea*>();
            QVERIFY(!screenshot::saveScrolled(&window, page, name).isEmpty());
        }
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestModelsScreenshots)
#include "tst_models_screenshots_x11.moc"
