/*
 * Renders the main window on the Home page in five prepared states, each in the light and in a
 * dark palette, and saves every render as a screenshot. The ready and error states also get a
 * second, scrolled capture. setUp gives a PageFixture two fake microphones and then, by state,
 * either a loading model or a history, a loaded model and a signed-in administrator, with a
 * recording or error state on top. cleanup puts the light palette back after each row, because
 * home switches the application palette.
 */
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

// The main window on Home in every state the status card knows, in the default and a dark
// palette, rendered by the test X server and saved under artifacts/ui/ for a look.
class TestHomeScreenshots : public QObject
{
    Q_OBJECT
private:
    // Devices are set for every state. "idle" and "loading" return before any history exists, and
    // "ready" is what remains when neither later branch matches.
    static void setUp(PageFixture& fixture, const QString& state)
    {
        fixture.deviceBackend.sourceList = {
            FakeAudioDeviceBackend::source("usb", "USB Condenser Microphone", 1),
            FakeAudioDeviceBackend::source("builtin", "Built-in Audio Analog Stereo", 2),
        };
        fixture.deviceBackend.defaultName = QStringLiteral("usb");
        fixture.devices.refreshDevices();
        if (state == "idle") return;
        if (state == "loading") {
            fixture.dictation.setLoading(true);
            // A progress of 0.42 shows on the card as 42%.
            fixture.dictation.setProgress(0.42);
            return;
        }
        QList<TranscriptionResult> history;
        const QStringList texts { "Let's move the weekly sync to Thursday afternoon and send the "
                                  "notes to the whole team before then, including the budget "
                                  "figures for the next quarter.",
            "Remind me to call the dentist tomorrow morning.", "Ship it." };
        // Five results cycle through the three texts (indexes 0, 1, 2, 0, 1). Each is 1500 s (25
        // minutes) earlier than the last, counted back from one fixed moment, with durations 3.4,
        // 5.4, 7.4, 9.4 and 11.4 s, so every render shows the same list.
        for (int i = 0; i < 5; ++i) {
            TranscriptionResult r;
            r.id = QUuid::createUuid();
            r.text = texts[i % texts.size()];
            r.timestamp = TranscriptionResult::referenceSeconds(
                QDateTime(QDate(2026, 3, 14), QTime(9, 30)).addSecs(-1500 * i));
            r.duration = 3.4 + 2 * i;
            history << r;
        }
        fixture.dictation.setTranscriptionHistory(history);
        fixture.dictation.setLoaded(true, WhisperModelVariant::largev3Turbo);
        // An administrator, so the sidebar shows its last row too.
        fixture.signIn.signIn(MainAppView::superAdminEmails().first());
        if (state == "recording") fixture.dictation.setState(TranscriptionState::recording());
        if (state == "error") {
            // The error state unloads the model again and adds a fixable audio warning, so the
            // status card and the audio row both show a problem.
            fixture.dictation.setLoaded(false, std::nullopt);
            fixture.dictation.setState(
                TranscriptionState::error(TranscriptionError::modelLoadFailed(
                    "The model file could not be downloaded (connection refused).")));
            fixture.audioCheck.issue = AudioDiagnosticIssue(AudioDiagnosticIssue::Severity::warning,
                "Selected Device Unavailable", QString(), "Select a different audio input device.",
                true, AudioDiagnosticIssue::FixAction::selectDefaultDevice);
        }
    }

private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void home_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("dark");
        // Ten rows in all: each state plain and with a "-dark" suffix.
        for (const char* state : { "idle", "loading", "ready", "recording", "error" }) {
            QTest::newRow(state) << QString(state) << false;
            QTest::newRow(qPrintable(QString(state) + "-dark")) << QString(state) << true;
        }
    }
    void home()
    {
        QFETCH(QString, state);
        QFETCH(bool, dark);
        screenshot::usePalette(dark);
        PageFixture fixture;
        setUp(fixture, state);
        MainAppWindow window(fixture.services(), fixture.dictation);
        QVERIFY(screenshot::showPage(window, NavigationSection::home));
        const QString name = screenshot::variant("main-home-" + state, dark);
        QVERIFY(!screenshot::saveSettled(&window, name).isEmpty());
        // The lower cards, scrolled into view.
        if (state == "ready" || state == "error") {
            QVERIFY(!screenshot::saveScrolled(&window, window.findChild<QScrollArea*>(), name)
                         .isEmpty());
        }
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestHomeScreenshots)
#include "tst_home_screenshots_x11.moc"
