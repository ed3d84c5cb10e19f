/*
 * Checks the plain-text report that diagnosticreport::text builds from an AudioDiagnosticResult,
 * starting from one healthy result and altering fields per test. The full healthy run is compared
 * byte for byte. The other tests check the overall status, the issues section, the Devices section
 * when device info is missing or empty, and the Not Tested and Cannot Start wording. The number
 * helpers formatOneDecimal and formatDouble, which print levels and sample rates, are tested
 * directly with table-driven rows.
 */
#include <QTest>
#include <QTimeZone>

#include "audio/AudioDiagnosticResult.h"
#include "audio/DiagnosticReport.h"

namespace {

using Severity = AudioDiagnosticIssue::Severity;
using EngineStatus = AudioDiagnosticResult::AudioEngineStatus;
using CaptureResult = AudioDiagnosticResult::CaptureTestResult;

// A result with no issues: microphone authorized with accessibility on, a healthy engine, a
// successful capture test and two available devices.
AudioDiagnosticResult healthy()
{
    AudioDiagnosticResult result;
    // The timestamp is one hour ahead of UTC; the report prints it converted to +0000, hence
    // 08:30:05.
    result.timestamp = QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5), QTimeZone(3600));
    result.deviceInfo = AudioDiagnosticResult::DeviceInfo { AudioDevice { "usb", "USB Mic", true },
        { AudioDevice { "usb", "USB Mic", true }, AudioDevice { "hdmi", "HDMI Input", false } },
        QStringLiteral("USB Mic"), 48000.0, 2, std::nullopt };
    result.permissionStatus = { Permissions::MicrophoneStatus::authorized, true };
    result.audioEngineStatus = EngineStatus::healthy();
    // Levels -23.456 and -3.04 exercise rounding to one decimal and print as -23.5 and -3.0.
    result.captureTestResult = CaptureResult::success(-23.456f, -3.04f);
    return result;
}

} // namespace

// The report each full run prints, byte for byte.
class TestDiagnosticReport : public QObject
{
    Q_OBJECT
private slots:
    void healthyRun()
    {
        // Available counts the device list, the sample rate prints through formatDouble as
        // 48000.0, and with no issues no Issues Found block appears before the closing rule.
        QCOMPARE(diagnosticreport::text(healthy()),
            QStringLiteral("=== Audio Diagnostic Results ===\n"
                           "Timestamp: 2026-03-14 08:30:05 +0000\n"
                           "Overall Status: Healthy\n"
                           "\n"
                           "Permissions:\n"
                           "  Microphone: authorized\n"
                           "  Accessibility: true\n"
                           "\n"
                           "Devices:\n"
                           "  Available: 2\n"
                           "  Selected: USB Mic\n"
                           "  Default: USB Mic\n"
                           "  Sample Rate: 48000.0\n"
                           "  Channels: 2\n"
                           "\n"
                           "Audio Engine: Healthy\n"
                           "\n"
                           "Capture Test: Success (avg: -23.5 dB, peak: -3.0 dB)\n"
                           "================================\n"));
    }

    void warningOnly()
    {
        AudioDiagnosticResult result = healthy();
        result.permissionStatus.accessibility = false;
        // A single warning turns the status to Issues Found; the issues block follows the capture
        // line after a blank line, giving the count, the severity in brackets, then the
        // description and Fix line indented four spaces.
        result.issues
            = { AudioDiagnosticIssue(Severity::warning, "Accessibility Permission Missing",
                "Global hotkeys and auto-paste may not work without accessibility permission.",
                "Open System Settings > Privacy & Security > Accessibility and enable Quillmar.",
                true, AudioDiagnosticIssue::FixAction::openAccessibilitySettings) };
        const QString text = diagnosticreport::text(result);
        QVERIFY(text.contains("Overall Status: Issues Found\n"));
        QVERIFY(text.contains("  Accessibility: false\n"));
        QVERIFY(text.endsWith(
            "Capture Test: Success (avg: -23.5 dB, peak: -3.0 dB)\n"
            "\n"
            "Issues Found (1):\n"
            "  [warning] Accessibility Permission Missing\n"
            "    Global hotkeys and auto-paste may not work without accessibility permission.\n"
            "    Fix: Open System Settings > Privacy & Security > Accessibility and enable "
            "Quillmar.\n"
            "================================\n"));
    }

    // A finding without a fix still prints its Fix line; info findings leave the run healthy.
    void everySeverityAndNoFix()
    {
        AudioDiagnosticResult result = healthy();
        result.issues = { AudioDiagnosticIssue(Severity::critical, "No Audio Captured", "d1", "r1",
                              false, std::nullopt),
            AudioDiagnosticIssue(Severity::info, "Note", "d2", "r2", false, std::nullopt) };
        const QString text = diagnosticreport::text(result);
        // Findings print in list order, each with its description and Fix line, and the block ends
        // right before the closing rule of equals signs.
        QVERIFY(text.contains("Issues Found (2):\n  [critical] No Audio Captured\n    d1\n    Fix: "
                              "r1\n  [info] Note\n    d2\n    Fix: r2\n=="));
        result.issues.removeFirst();
        QVERIFY(diagnosticreport::text(result).contains("Overall Status: Healthy\n"));
    }

    void noDeviceInfo()
    {
        AudioDiagnosticResult result = healthy();
        // Without device info the whole Devices section and its blank line are dropped, so
        // Permissions runs straight into Audio Engine.
        result.deviceInfo.reset();
        QVERIFY(diagnosticreport::text(result).contains(
            "  Accessibility: true\n\nAudio Engine: Healthy\n"));
        QVERIFY(!diagnosticreport::text(result).contains("Devices:"));
    }

    void noCaptureResultAndNoDevices()
    {
        AudioDiagnosticResult result = healthy();
        result.captureTestResult.reset();
        result.audioEngineStatus = EngineStatus::cannotStart("busy");
        // An empty DeviceInfo, unlike a missing one, still prints the section, with None for the
        // names and zeros for the count, rate and channels.
        result.deviceInfo = AudioDiagnosticResult::DeviceInfo {};
        const QString text = diagnosticreport::text(result);
        QVERIFY(text.contains("\nCapture Test: Not Tested\n"));
        QVERIFY(text.contains("\nAudio Engine: Cannot Start: busy\n"));
        QVERIFY(text.contains("  Available: 0\n  Selected: None\n  Default: None\n  Sample Rate: "
                              "0.0\n  Channels: 0\n"));
    }

    void oneDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // 1.25 is exact in binary, so this is a true tie and it rounds to the even digit, 1.2.
        QTest::newRow("halfway goes to even") << 1.25 << "1.2";
        QTest::newRow("rounds") << -23.456 << "-23.5";
        // A whole value keeps its trailing zero.
        QTest::newRow("floor of the levels") << -200.0 << "-200.0";
        // -0.04 rounds to zero but keeps its sign.
        QTest::newRow("negative zero") << -0.04 << "-0.0";
    }
    void oneDecimal()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(diagnosticreport::formatOneDecimal(value), expected);
    }

    void doubles_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // Whole values keep a .0 suffix.
        QTest::newRow("whole") << 48000.0 << "48000.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("fraction") << 44100.5 << "44100.5";
        // 0.1 prints as the shortest text that reads back to the same double, not its full binary
        // expansion.
        QTest::newRow("shortest round trip") << 0.1 << "0.1";
    }
    void doubles()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(diagnosticreport::formatDouble(value), expected);
    }
};

QTEST_GUILESS_MAIN(TestDiagnosticReport)
#include "tst_diagnosticreport.moc"
