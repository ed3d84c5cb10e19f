/*
 * Saves X11 screenshots of the main window on the Sound page in four diagnostic states, each in
 * the light and dark palettes. setUp configures the fake device backend, the selected device,
 * silence detection and the audio check's scripted issue and run result for the state. The sound
 * slot opens the window on Sound, starts a diagnostic run by hand in the healthy and running
 * states, and waits for a result except while the run is held. It then saves a settled shot and a
 * scrolled one, and finally releases held runs and waits for the card to stop running.
 */
#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/pages/sound/AudioDiagnosticsSection.h"
#include "ui/pages/sound/SoundSettingsView.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

// The main window on Sound after a healthy and after a failing diagnostic run, in the default
// and a dark palette, rendered by the test X server and saved under artifacts/ui/ for a look.
class TestSoundScreenshots : public QObject
{
    Q_OBJECT
private:
    static void setUp(PageFixture& fixture, const QString& state)
    {
        using Severity = AudioDiagnosticIssue::Severity;
        using FixAction = AudioDiagnosticIssue::FixAction;
        // In the no-devices state the backend keeps an empty source list, so refreshDevices finds
        // nothing to list.
        if (state != "no-devices") {
            fixture.deviceBackend.sourceList = {
                FakeAudioDeviceBackend::source(
                    "alsa_input.usb-Condenser_Microphone_2020-00.analog-stereo",
                    "USB Condenser Microphone", 1),
                FakeAudioDeviceBackend::source(
                    "alsa_input.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Analog Stereo", 2),
                FakeAudioDeviceBackend::source(
                    "bluez_input.00_1B_66_AA_BB_CC.headset-head-unit", "Bluetooth Headset", 3),
            };
            fixture.deviceBackend.defaultName
                = QStringLiteral("alsa_input.pci-0000_00_1f.3.analog-stereo");
        }
        fixture.devices.refreshDevices();
        fixture.devices.selectDevice(
            QStringLiteral("alsa_input.usb-Condenser_Microphone_2020-00.analog-stereo"));
        fixture.settings.setSilenceDetection(true);

        AudioDiagnosticResult result;
        // A fixed timestamp keeps the rendered result the same on every run.
        result.timestamp = QDateTime(QDate(2026, 3, 14), QTime(9, 41));
        result.deviceInfo = AudioDiagnosticResult::DeviceInfo {};
        result.audioEngineStatus = AudioDiagnosticResult::AudioEngineStatus::healthy();
        // Holding runs keeps the card in its running state for the shot. finishRuns at the end of
        // the test releases it.
        if (state == "running") fixture.audioCheck.holdRuns = true;
        if (state == "healthy" || state == "running") {
            result.captureTestResult
                = AudioDiagnosticResult::CaptureTestResult::success(-23.46f, -3.04f);
        } else {
            // The quick check finds the problem as the page opens, so the card opens itself.
            fixture.audioCheck.issue = AudioDiagnosticIssue(Severity::critical,
                "No Audio Input Devices", "No microphones or audio input devices were found.",
                "Connect a microphone or check your audio device connections.", false,
                std::nullopt);
            result.captureTestResult = AudioDiagnosticResult::CaptureTestResult::noAudioCaptured();
            // Both failing states report no captured audio and two issues. no-devices puts a third
            // issue in front, and that issue offers a device refresh.
            result.issues = {
                AudioDiagnosticIssue(Severity::critical, "No Audio Captured",
                    "The audio engine started but no audio samples were received.",
                    "Your microphone may be muted or disconnected. Check the input in the "
                    "desktop's sound settings.",
                    false, std::nullopt),
                AudioDiagnosticIssue(Severity::warning, "Accessibility Permission Missing",
                    "Global hotkeys and auto-paste may not work without accessibility "
                    "permission.",
                    "Log in to an X11 session (e.g. \"GNOME on Xorg\"): under Wayland, "
                    "shortcuts work only in X11 (XWayland) windows.",
                    true, AudioDiagnosticIssue::FixAction::openAccessibilitySettings),
            };
            if (state == "no-devices") {
                result.issues.prepend(
                    AudioDiagnosticIssue(Severity::critical, "No Audio Input Devices Found",
                        "No microphones or audio input devices are available.",
                        "Connect a microphone or check your audio device connections. If using "
                        "Bluetooth, ensure it's paired and connected.",
                        true, FixAction::refreshDevices));
            }
        }
        // The scripted audio check returns this result when a run completes.
        fixture.audioCheck.runResult = result;
    }

private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void sound_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("dark");
        // Eight rows: each state once as it is and once with a -dark tag.
        for (const char* state : { "healthy", "failing", "no-devices", "running" }) {
            QTest::newRow(state) << QString(state) << false;
            QTest::newRow(qPrintable(QString(state) + "-dark")) << QString(state) << true;
        }
    }
    void sound()
    {
        QFETCH(QString, state);
        QFETCH(bool, dark);
        screenshot::usePalette(dark);
        PageFixture fixture;
        setUp(fixture, state);
        MainAppWindow window(fixture.services(), fixture.dictation);
        QVERIFY(screenshot::showPage(window, NavigationSection::sound));
        auto* page = qobject_cast<SoundSettingsView*>(window.mainAppView()->currentPage());
        QVERIFY(page);
        auto* card = page->diagnosticsSection();
        // In the failing states the card is neither expanded nor run here. Their result is only
        // awaited below.
        if (state == "healthy" || state == "running") {
            card->setExpanded(true);
            card->runDiagnostic();
        }
        // A held run never produces a result, so only the other states poll until one arrives.
        if (state == "running")
            QVERIFY(card->isRunning());
        else
            QTRY_VERIFY(card->diagnosticResult().has_value());
        const QString name = screenshot::variant("main-sound-" + state, dark);
        QVERIFY(!screenshot::saveSettled(&window, name).isEmpty());
        // A second image is saved through the window's scroll area.
        QVERIFY(
            !screenshot::saveScrolled(&window, window.findChild<QScrollArea*>(), name).isEmpty());
        // The held run ends before the page goes, else it stays suspended for good.
        fixture.audioCheck.finishRuns();
        // Waiting until the card stops running lets the page be destroyed with no run in progress.
        QTRY_VERIFY(!card->isRunning());
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestSoundScreenshots)
#include "tst_sound_screenshots_x11.moc"
