/*
 * Tests AudioDiagnosticService on in-memory fakes: a device backend with two sources, a
 * permissions backend, a capture factory whose captures the test feeds, and a FakeClock the test
 * advances. The static checks (checkPermissions, checkDevices, checkEngine, checkCapture, measure,
 * sorted) are tested directly from data rows, with each finding reduced to a "severity|title|fix"
 * summary. Full runs go through Rig::run, which waits until the capture test sleeps on the clock,
 * delivers samples to the newest capture and then advances past kCaptureTestDuration. The quick
 * check and the fixes are exercised on the same rig.
 */
#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

#include "audio/AudioDeviceService.h"
#include "audio/AudioDiagnosticService.h"
#include "desktop/Permissions.h"
#include "support/FakeAudioCapture.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/FakeClock.h"
#include "support/FakePermissionsBackend.h"
#include "support/LogCapture.h"

namespace {

using Severity = AudioDiagnosticIssue::Severity;
using FixAction = AudioDiagnosticIssue::FixAction;
using MicrophoneStatus = Permissions::MicrophoneStatus;
using EngineStatus = AudioDiagnosticResult::AudioEngineStatus;
using CaptureResult = AudioDiagnosticResult::CaptureTestResult;
using Issues = QList<AudioDiagnosticIssue>;

// A finding reduced to what a check decides: "critical|Title|fix", fix "-" for none.
QString summary(const AudioDiagnosticIssue& issue)
{
    // The FixAction's integer value indexes this list, so the list must follow the enum's
    // declaration order.
    static const QStringList fixes { "openMicrophoneSettings", "openAccessibilitySettings",
        "requestMicrophonePermission", "selectDefaultDevice", "refreshDevices" };
    // Any severity other than critical or warning prints as info.
    const QString severity = issue.severity() == Severity::critical
        ? "critical"
        : (issue.severity() == Severity::warning ? "warning" : "info");
    // A finding without a fix prints "-", as in "critical|Microphone Access Restricted|-".
    const QString fix = issue.fixAction() ? fixes[int(*issue.fixAction())] : QStringLiteral("-");
    // Every finding here can be fixed automatically exactly when it names a fix.
    if (issue.canAutoFix() != issue.fixAction().has_value()) return QStringLiteral("inconsistent");
    // For example, a warning titled No Device Selected with the selectDefaultDevice fix gives
    // "warning|No Device Selected|selectDefaultDevice".
    return severity + '|' + issue.title() + '|' + fix;
}

QStringList summaries(const Issues& issues)
{
    QStringList out;
    for (const auto& issue : issues)
        out.append(summary(issue));
    return out;
}

// QCoro::waitFor runs the event loop until the task finishes, so the tests can read coroutine
// results synchronously.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Builds an AudioDevice from its id, display name and default flag, in that order.
AudioDevice device(const QString& id, const QString& name, bool isDefault = false)
{
    return { id, name, isDefault };
}

// The service on fakes: a sound server with one microphone, granted permissions, captures that
// open, and a clock the test moves.
struct Rig
{
    // Members are constructed in declaration order: the device service and the diagnostic service
    // are built after the fakes they take.
    FakeAudioDeviceBackend backend;
    FakePermissionsBackend permissionsBackend;
    Permissions permissions { permissionsBackend };
    FakeAudioCaptureFactory captures;
    FakeClock clock;
    AudioDeviceService devices { backend };
    AudioDiagnosticService service { devices, backend, captures, permissions, clock };

    Rig()
    {
        // Two sources, with "usb" as the server's default.
        backend.sourceList = { FakeAudioDeviceBackend::source("usb", "USB Microphone", 1),
            FakeAudioDeviceBackend::source("builtin", "Built-in Microphone", 2) };
        backend.defaultName = QStringLiteral("usb");
        // Fills the device service from the fake sources before any test runs.
        devices.refreshDevices();
    }

    // Runs the full diagnostic; `duringCapture` feeds the capture test's samples before the
    // 0.5 s pass.
    AudioDiagnosticResult run(const QList<float>& duringCapture = { 0.25f, -0.25f })
    {
        // The task starts first and is then driven from here; the continuation stores the result
        // and sets the flag that ends the waits.
        auto task = service.runDiagnostics();
        bool done = false;
        AudioDiagnosticResult result;
        auto finished = task.then([&](AudioDiagnosticResult value) {
            result = std::move(value);
            done = true;
        });
        // The QTRY macros return on failure, which compiles only in a function returning void,
        // hence the immediately called lambdas. The wait ends when the run is done or a sleeper is
        // pending on the fake clock, meaning the capture test is waiting out its duration.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done || clock.pendingSleepers() > 0, 5000); }();
        // A run that finished without sleeping skipped the capture test, so nothing is fed and the
        // clock stays where it is.
        if (!done) {
            // An empty list delivers nothing, so the capture test reports that no audio was
            // captured.
            if (captures.last && !duringCapture.isEmpty()) captures.last->deliver(duringCapture);
            // Advancing by the full kCaptureTestDuration releases the capture test's sleep.
            clock.advance(AudioDiagnosticService::kCaptureTestDuration);
        }
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 5000); }();
        return result;
    }
};

} // namespace

// These types serve as QTest data columns and QFETCH targets, which need them registered as
// metatypes.
Q_DECLARE_METATYPE(MicrophoneStatus)
Q_DECLARE_METATYPE(EngineStatus)
Q_DECLARE_METATYPE(CaptureResult)
Q_DECLARE_METATYPE(EngineStatus::Kind)
Q_DECLARE_METATYPE(CaptureResult::Kind)
Q_DECLARE_METATYPE(std::optional<AudioDiagnosticResult::DeviceInfo>)

// The full audio diagnostic run, the quick check and the fixes, over a sound server, a
// capture and permissions in memory.
class TestAudioDiagnosticService : public QObject
{
    Q_OBJECT
private slots:
    void checkPermissions_data()
    {
        QTest::addColumn<MicrophoneStatus>("microphone");
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<QStringList>("expected");
        const QString denied = "critical|Microphone Permission Denied|openMicrophoneSettings";
        const QString restricted = "critical|Microphone Access Restricted|-";
        const QString notRequested
            = "warning|Microphone Permission Not Requested|requestMicrophonePermission";
        const QString noTrust = "warning|X11 Session Required|openAccessibilitySettings";
        QTest::newRow("all granted") << MicrophoneStatus::authorized << true << QStringList();
        QTest::newRow("undecided")
            << MicrophoneStatus::notDetermined << true << QStringList { notRequested };
        // A denied microphone and missing trust give two findings, with the microphone's listed
        // first.
        QTest::newRow("denied, no trust: microphone first")
            << MicrophoneStatus::denied << false << QStringList { denied, noTrust };
        // Restricted access has no fix, so it cannot be fixed automatically.
        QTest::newRow("restricted has no fix")
            << MicrophoneStatus::restricted << true << QStringList { restricted };
        QTest::newRow("trust only")
            << MicrophoneStatus::authorized << false << QStringList { noTrust };
    }
    void checkPermissions()
    {
        QFETCH(MicrophoneStatus, microphone);
        QFETCH(bool, accessibility);
        QFETCH(QStringList, expected);
        QCOMPARE(summaries(AudioDiagnosticService::checkPermissions({ microphone, accessibility })),
            expected);
    }

    void checkDevices_data()
    {
        QTest::addColumn<std::optional<AudioDiagnosticResult::DeviceInfo>>("info");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("description");
        using Info = AudioDiagnosticResult::DeviceInfo;
        const auto usb = device("usb", "USB Microphone", true);
        const auto gone = device("gone", "Old Headset");
        // No device information at all is a critical finding with no fix.
        QTest::newRow("no information")
            << std::optional<Info>() << QStringList { "critical|Cannot Check Audio Devices|-" }
            << "Failed to enumerate audio input devices.";
        // An empty device list yields only the no-devices finding; the stale selection 'gone' adds
        // nothing.
        QTest::newRow("no devices, even with a stale selection")
            << std::optional(Info { gone, {}, {}, 0, 0, {} })
            << QStringList { "critical|No Audio Input Devices Found|refreshDevices" }
            << "No microphones or audio input devices are available.";
        QTest::newRow("none selected")
            << std::optional(Info { std::nullopt, { usb }, {}, 0, 0, {} })
            << QStringList { "warning|No Device Selected|selectDefaultDevice" }
            << "No audio input device is currently selected.";
        // A selection missing from the list is named in the description by its display name.
        QTest::newRow("selection gone")
            << std::optional(Info { gone, { usb }, {}, 0, 0, {} })
            << QStringList { "warning|Selected Device Not Available|selectDefaultDevice" }
            << "The selected device 'Old Headset' is no longer connected.";
        // Listed by identifier: a renamed record of the same device still counts.
        QTest::newRow("selection listed")
            << std::optional(Info { device("usb", "renamed"), { usb }, {}, 0, 0, {} })
            << QStringList() << QString();
    }
    void checkDevices()
    {
        QFETCH(std::optional<AudioDiagnosticResult::DeviceInfo>, info);
        QFETCH(QStringList, expected);
        QFETCH(QString, description);
        const Issues issues = AudioDiagnosticService::checkDevices(info);
        // Only the first finding's description is compared; rows without findings compare just the
        // empty summary list.
        QCOMPARE(summaries(issues), expected);
        if (!issues.isEmpty()) QCOMPARE(issues.first().description(), description);
    }

    void checkEngine_data()
    {
        QTest::addColumn<EngineStatus>("status");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("description");
        // Neither a healthy engine nor an untested one produces a finding.
        QTest::newRow("healthy") << EngineStatus::healthy() << QStringList() << QString();
        QTest::newRow("not tested") << EngineStatus::notTested() << QStringList() << QString();
        // The invalid-format description reports the sample rate as 0.
        QTest::newRow("invalid format")
            << EngineStatus::invalidInputFormat()
            << QStringList { "critical|Invalid Audio Input Format|openMicrophoneSettings" }
            << "The audio input device returned an invalid format (sample rate: 0).";
        QTest::newRow("cannot create") << EngineStatus::cannotCreate()
                                       << QStringList { "critical|Cannot Create Audio Engine|-" }
                                       << "Failed to initialize the audio system.";
        // cannotStart's message is appended after "Failed to start audio capture: ".
        QTest::newRow("cannot start") << EngineStatus::cannotStart("Device busy")
                                      << QStringList { "critical|Cannot Start Audio Engine|-" }
                                      << "Failed to start audio capture: Device busy";
    }
    void checkEngine()
    {
        QFETCH(EngineStatus, status);
        QFETCH(QStringList, expected);
        QFETCH(QString, description);
        const Issues issues = AudioDiagnosticService::checkEngine(status);
        QCOMPARE(summaries(issues), expected);
        if (!issues.isEmpty()) QCOMPARE(issues.first().description(), description);
    }

    void checkCapture_data()
    {
        QTest::addColumn<CaptureResult>("result");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("description");
        QTest::newRow("normal level")
            << CaptureResult::success(-23.5f, -3.0f) << QStringList() << QString();
        // -60 dB itself is not low; the finding begins below it.
        QTest::newRow("exactly -60 dB is no finding")
            << CaptureResult::success(-60.0f, -40.0f) << QStringList() << QString();
        // -60.04 dB is below the limit, yet it prints as -60.0 because the description rounds to
        // one decimal.
        QTest::newRow("just below -60 dB")
            << CaptureResult::success(-60.04f, -40.0f)
            << QStringList { "warning|Very Low Audio Level|-" }
            << "Audio is being captured but at very low levels (avg: -60.0 dB).";
        // -200 dB is the floor that measure uses for silence, and it counts as very low.
        QTest::newRow("silence") << CaptureResult::success(-200.0f, -200.0f)
                                 << QStringList { "warning|Very Low Audio Level|-" }
                                 << "Audio is being captured but at very low levels (avg: -200.0 "
                                    "dB).";
        QTest::newRow("failed")
            << CaptureResult::failed("Invalid input format")
            << QStringList { "critical|Audio Capture Test Failed|openMicrophoneSettings" }
            << "Failed to capture test audio: Invalid input format";
        // An untested capture has no finding, unlike one that ran and received nothing.
        QTest::newRow("not tested") << CaptureResult::notTested() << QStringList() << QString();
        QTest::newRow("nothing captured")
            << CaptureResult::noAudioCaptured() << QStringList { "critical|No Audio Captured|-" }
            << "The audio engine started but no audio samples were received.";
    }
    void checkCapture()
    {
        QFETCH(CaptureResult, result);
        QFETCH(QStringList, expected);
        QFETCH(QString, description);
        const Issues issues = AudioDiagnosticService::checkCapture(result);
        QCOMPARE(summaries(issues), expected);
        if (!issues.isEmpty()) QCOMPARE(issues.first().description(), description);
    }

    void findingTexts_data()
    {
        QTest::addColumn<AudioDiagnosticIssue>("issue");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("remediation");
        using Info = AudioDiagnosticResult::DeviceInfo;
        // Returns the first finding, or an info placeholder titled "no finding", so an empty
        // result fails the title check instead of reading from an empty list.
        const auto only = [](const Issues& issues) {
            return issues.isEmpty()
                ? AudioDiagnosticIssue(Severity::info, "no finding", {}, {}, false, std::nullopt)
                : issues.first();
        };
        // Runs only the permission check, with the given microphone status and trust flag.
        const auto permission = [&](MicrophoneStatus microphone, bool trusted) {
            return only(AudioDiagnosticService::checkPermissions({ microphone, trusted }));
        };
        QTest::newRow("Microphone Permission Not Requested")
            << permission(MicrophoneStatus::notDetermined, true)
            << "Quillmar hasn't requested microphone access yet."
            << "Grant permission when prompted, or start a recording to trigger the request.";
        QTest::newRow("Microphone Permission Denied")
            << permission(MicrophoneStatus::denied, true)
            << "Quillmar cannot access your microphone. Recording will not work."
            << "Open the desktop's sound settings and make sure the microphone is present and "
               "not muted.";
        QTest::newRow("Microphone Access Restricted")
            << permission(MicrophoneStatus::restricted, true)
            << "Microphone access is restricted by a device policy."
            << "Contact your system administrator to enable microphone access.";
        QTest::newRow("X11 Session Required")
            << permission(MicrophoneStatus::authorized, false)
            << "Global hotkeys and auto-paste may not work outside an X11 session with the XTEST "
               "extension."
            << "Log in to an X11 session (e.g. \"GNOME on Xorg\"): under Wayland, shortcuts "
               "work only in X11 (XWayland) windows.";
        const auto usb = device("usb", "USB Microphone", true);
        QTest::newRow("Cannot Check Audio Devices")
            << only(AudioDiagnosticService::checkDevices(std::nullopt))
            << "Failed to enumerate audio input devices."
            << "Try restarting the app or your computer.";
        // The no-devices text appears even though usb is selected, because the list is empty.
        QTest::newRow("No Audio Input Devices Found")
            << only(AudioDiagnosticService::checkDevices(Info { usb, {}, {}, 0, 0, {} }))
            << "No microphones or audio input devices are available."
            << "Connect a microphone or check your audio device connections. If using "
               "Bluetooth, ensure it's paired and connected.";
        QTest::newRow("No Device Selected")
            << only(AudioDiagnosticService::checkDevices(
                   Info { std::nullopt, { usb }, {}, 0, 0, {} }))
            << "No audio input device is currently selected."
            << "Select an audio input device from Settings > Sound.";
        QTest::newRow("Selected Device Not Available")
            << only(AudioDiagnosticService::checkDevices(
                   Info { device("gone", "Old Headset"), { usb }, {}, 0, 0, {} }))
            << "The selected device 'Old Headset' is no longer connected."
            << "Select a different audio input device or reconnect the device.";
        QTest::newRow("Invalid Audio Input Format")
            << only(AudioDiagnosticService::checkEngine(EngineStatus::invalidInputFormat()))
            << "The audio input device returned an invalid format (sample rate: 0)."
            << "Check the microphone in the desktop's sound settings. The sound server may not "
               "offer it to Quillmar.";
        QTest::newRow("Cannot Create Audio Engine")
            << only(AudioDiagnosticService::checkEngine(EngineStatus::cannotCreate()))
            << "Failed to initialize the audio system."
            << "Try restarting the app. If the issue persists, restart your computer.";
        QTest::newRow("Cannot Start Audio Engine")
            << only(AudioDiagnosticService::checkEngine(EngineStatus::cannotStart("busy")))
            << "Failed to start audio capture: busy"
            << "Ensure no other app is exclusively using the microphone. Try closing other "
               "audio apps.";
        // -70 dB is below the -60 dB limit, and the description prints it as -70.0.
        QTest::newRow("Very Low Audio Level")
            << only(AudioDiagnosticService::checkCapture(CaptureResult::success(-70.0f, -50.0f)))
            << "Audio is being captured but at very low levels (avg: -70.0 dB)."
            << "Check your microphone volume in the desktop's sound settings, or speak closer "
               "to the microphone.";
        QTest::newRow("Audio Capture Test Failed")
            << only(AudioDiagnosticService::checkCapture(CaptureResult::failed("gone")))
            << "Failed to capture test audio: gone"
            << "Ensure microphone permissions are granted and the device is connected.";
        QTest::newRow("No Audio Captured")
            << only(AudioDiagnosticService::checkCapture(CaptureResult::noAudioCaptured()))
            << "The audio engine started but no audio samples were received."
            << "Your microphone may be muted or disconnected. Check the input in the desktop's "
               "sound settings.";

        // The quick check words its findings its own way.
        Rig denied;
        // A rig whose permissions backend reports denial, so its quick check returns the
        // permission finding.
        denied.permissionsBackend.authorization = platform::PermissionsBackend::kDenied;
        QTest::newRow("quick: Microphone Permission Denied")
            << await(denied.service.quickCheck()).value_or(only({}))
            << "Quillmar cannot access your microphone."
            << "Open the desktop's sound settings and make sure the microphone is present and "
               "not muted.";
        Rig silent;
        // The sources are cleared after the rig's initial refresh; the quick check's own refresh
        // then finds none.
        silent.backend.sourceList.clear();
        QTest::newRow("quick: No Audio Input Devices")
            << await(silent.service.quickCheck()).value_or(only({}))
            << "No microphones or audio input devices were found."
            << "Connect a microphone or check your audio device connections.";
    }
    // Every finding tells the user what is wrong and what to do, in these exact words.
    void findingTexts()
    {
        QFETCH(AudioDiagnosticIssue, issue);
        QFETCH(QString, description);
        QFETCH(QString, remediation);
        // The row tag names the expected title; quick rows carry a "quick: " prefix, which is
        // removed first.
        QCOMPARE(issue.title(), QString(QTest::currentDataTag()).remove("quick: "));
        QCOMPARE(issue.description(), description);
        QCOMPARE(issue.remediation(), remediation);
    }

    // An input that went away before the start: the server's "No such entity" told the user
    // nothing.
    void aMissingMicrophoneIsNamed()
    {
        // Failure::sourceGone makes the finding replace the server's message with a plain one.
        const auto issues = AudioDiagnosticService::checkEngine(EngineStatus::cannotStart(
            "No such entity", platform::AudioCapture::Failure::sourceGone));
        QCOMPARE(issues.size(), 1);
        QCOMPARE(issues.first().title(), QString("Cannot Start Audio Engine"));
        QCOMPARE(issues.first().description(),
            QString("Failed to start audio capture: the microphone was not found"));
        QCOMPARE(issues.first().remediation(),
            QString("Check that the microphone is connected, then try again."));
    }

    void levels_data()
    {
        QTest::addColumn<QList<float>>("samples");
        QTest::addColumn<float>("average");
        QTest::addColumn<float>("peak");
        // Zero RMS would be minus infinity in decibels; measure reports -200 dB instead.
        QTest::newRow("all zero: the floor, not minus infinity")
            << QList<float>(8000, 0.0f) << -200.0f << -200.0f;
        // Samples at ±1 have RMS 1 and peak 1, so both are 0 dB.
        QTest::newRow("full scale") << QList<float> { 1.0f, -1.0f } << 0.0f << 0.0f;
        // RMS of a square wave at 0.5 is 0.5: -6.02 dB; the peak counts the negative sample.
        QTest::newRow("half scale, negative peak")
            << QList<float> { 0.5f, -0.5f, 0.5f, -0.5f } << -6.0206f << -6.0206f;
        // RMS is sqrt(0.64 / 4) = 0.4, so 20·log10(0.4) ≈ -7.9588 dB; the peak uses |-0.8|, so
        // 20·log10(0.8) ≈ -1.9382 dB.
        QTest::newRow("one loud sample in quiet")
            << QList<float> { 0.0f, 0.0f, 0.0f, -0.8f } << -7.9588f << -1.9382f;
    }
    void levels()
    {
        QFETCH(QList<float>, samples);
        QFETCH(float, average);
        QFETCH(float, peak);
        const CaptureResult result = AudioDiagnosticService::measure(samples);
        QCOMPARE(result.kind(), CaptureResult::Kind::success);
        // Levels are compared within 0.001 dB, since float arithmetic rarely lands on the exact
        // decimals.
        QVERIFY2(std::abs(result.averageLevel() - average) < 1e-3,
            qPrintable(QString::number(result.averageLevel())));
        QVERIFY2(std::abs(result.peak() - peak) < 1e-3, qPrintable(QString::number(result.peak())));
        // No samples at all is not silence but noAudioCaptured.
        QCOMPARE(AudioDiagnosticService::measure({}), CaptureResult::noAudioCaptured());
    }

    void descriptions()
    {
        // Levels print to one decimal: -23.456 becomes -23.5 and -3.04 becomes -3.0.
        QCOMPARE(CaptureResult::success(-23.456f, -3.04f).description(),
            QStringLiteral("Success (avg: -23.5 dB, peak: -3.0 dB)"));
        QCOMPARE(CaptureResult::failed("x: y").description(), QStringLiteral("Failed: x: y"));
        QCOMPARE(
            CaptureResult::noAudioCaptured().description(), QStringLiteral("No Audio Captured"));
        QCOMPARE(EngineStatus::cannotStart("Device or resource busy (-16)").description(),
            QStringLiteral("Cannot Start: Device or resource busy (-16)"));
        QCOMPARE(EngineStatus::invalidInputFormat().description(),
            QStringLiteral("Invalid Input Format"));
        // Results compare by value, so a different peak or message makes them unequal.
        QVERIFY(CaptureResult::success(-1, -2) != CaptureResult::success(-1, -3));
        QVERIFY(EngineStatus::cannotStart("a") != EngineStatus::cannotStart("b"));
    }

    void sortingIsStableBySeverity()
    {
        // Critical, warning and info findings are interleaved; sorting must group them by severity
        // and keep each group's input order.
        const Issues issues { { Severity::warning, "w1", {}, {}, false, {} },
            { Severity::critical, "c1", {}, {}, false, {} },
            { Severity::info, "i1", {}, {}, false, {} },
            { Severity::warning, "w2", {}, {}, false, {} },
            { Severity::critical, "c2", {}, {}, false, {} } };
        QStringList titles;
        for (const auto& issue : AudioDiagnosticService::sorted(issues))
            titles.append(issue.title());
        QCOMPARE(titles, (QStringList { "c1", "c2", "w1", "w2", "i1" }));
    }

    // Which steps run and in which order the findings come, for the situations a run meets.
    void fullRun_data()
    {
        // authorization takes the permissions backend's raw constants, hence the int column.
        QTest::addColumn<int>("authorization");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("noDevices");
        QTest::addColumn<double>("sampleRate");
        QTest::addColumn<QList<float>>("samples");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<CaptureResult::Kind>("capture");
        QTest::addColumn<EngineStatus::Kind>("engine");
        const QList<float> speech { 0.3f, -0.2f, 0.1f };
        using P = platform::PermissionsBackend;
        QTest::newRow("healthy") << P::kAuthorized << true << false << 16000.0 << speech
                                 << QStringList() << CaptureResult::Kind::success
                                 << EngineStatus::Kind::healthy;
        // Denial is critical: the engine test still runs, but the capture test is skipped.
        QTest::newRow("denied and untrusted: engine tested, capture skipped")
            << P::kDenied << false << false << 16000.0 << speech
            << QStringList { "critical|Microphone Permission Denied|openMicrophoneSettings",
                   "warning|X11 Session Required|openAccessibilitySettings" }
            << CaptureResult::Kind::notTested << EngineStatus::Kind::healthy;
        // With only warnings, the capture still runs; 1600 zeros measure -200 dB and add the
        // low-level warning.
        QTest::newRow("warning only still captures")
            << P::kAuthorized << false << false << 16000.0 << QList<float>(1600, 0.0f)
            << QStringList { "warning|X11 Session Required|openAccessibilitySettings",
                   "warning|Very Low Audio Level|-" }
            << CaptureResult::Kind::success << EngineStatus::Kind::healthy;
        // A sample rate of 0 makes the engine report an invalid format, which skips the capture
        // test.
        QTest::newRow("invalid input format: no capture")
            << P::kAuthorized << true << false << 0.0 << speech
            << QStringList { "critical|Invalid Audio Input Format|openMicrophoneSettings" }
            << CaptureResult::Kind::notTested << EngineStatus::Kind::invalidInputFormat;
        // An empty sample list means the capture started but received nothing.
        QTest::newRow("nothing arrives")
            << P::kAuthorized << true << false << 16000.0 << QList<float>()
            << QStringList { "critical|No Audio Captured|-" }
            << CaptureResult::Kind::noAudioCaptured << EngineStatus::Kind::healthy;
        // Both criticals precede the warning; between them, the device finding comes before the
        // engine's, an order the stable sort keeps.
        QTest::newRow("no devices, undecided: critical before warning")
            << P::kNotDetermined << true << true << 0.0 << speech
            << QStringList { "critical|No Audio Input Devices Found|refreshDevices",
                   "critical|Invalid Audio Input Format|openMicrophoneSettings",
                   "warning|Microphone Permission Not Requested|requestMicrophonePermission" }
            << CaptureResult::Kind::notTested << EngineStatus::Kind::invalidInputFormat;
    }
    void fullRun()
    {
        QFETCH(int, authorization);
        QFETCH(bool, trusted);
        QFETCH(bool, noDevices);
        QFETCH(double, sampleRate);
        QFETCH(QList<float>, samples);
        QFETCH(QStringList, expected);
        QFETCH(CaptureResult::Kind, capture);
        QFETCH(EngineStatus::Kind, engine);

        Rig rig;
        rig.permissionsBackend.authorization = authorization;
        rig.permissionsBackend.trusted = trusted;
        if (noDevices) rig.backend.sourceList.clear();
        // Every capture the factory creates reports this sample rate; the capture-number argument
        // is ignored here.
        rig.captures.configure
            = [sampleRate](FakeAudioCapture& c, int) { c.format.sampleRate = sampleRate; };
        // One run switches isDiagnosing on and then off, so exactly two change signals are
        // expected.
        QSignalSpy diagnosing(&rig.service, &AudioDiagnosticService::isDiagnosingChanged);
        LogCapture log;

        const AudioDiagnosticResult result = rig.run(samples);

        // Findings come back sorted, so each expected list fixes the exact order.
        QCOMPARE(summaries(result.issues), expected);
        QCOMPARE(result.captureTestResult->kind(), capture);
        QCOMPARE(result.audioEngineStatus.kind(), engine);
        // The result's timestamp equals the fake clock's current time, which has not moved since
        // the run ended.
        QCOMPARE(result.timestamp, rig.clock.now());
        // The service keeps the finished result as its last one.
        QCOMPARE(rig.service.lastDiagnosticResult(), std::optional(result));
        QVERIFY(!rig.service.isDiagnosing());
        QCOMPARE(diagnosing.count(), 2);
        // The engine and capture tests open the selected device.
        for (const QString& source : rig.captures.createdFor.mid(1))
            QCOMPARE(source, noDevices ? QString() : QStringLiteral("usb"));
        QVERIFY(log.text().contains("=== Audio Diagnostic Results ==="));
        QCOMPARE(result.deviceInfo->availableDevices.size(), noDevices ? 0 : 2);
    }

    void deviceInfoDescribesTheDefaultInput()
    {
        Rig rig;
        rig.devices.selectDevice("builtin");
        // Every capture reports 48 kHz, two channels and s16.
        rig.captures.configure = [](FakeAudioCapture& c, int) { c.format = { 48000, 2, "s16" }; };
        const auto info = rig.service.gatherDeviceInfo();
        QCOMPARE(info.selectedDevice->id, QStringLiteral("builtin"));
        QCOMPARE(info.defaultDeviceName, std::optional<QString>("USB Microphone"));
        QCOMPARE(info.inputSampleRate, 48000.0);
        QCOMPARE(info.inputChannels, 2);
        // Only one capture is opened, on the default "usb" rather than the selected "builtin": the
        // input format comes from the default input.
        QCOMPARE(rig.captures.createdFor, QStringList { "usb" });
        QVERIFY(!info.soundServerError);

        // Without a default, no default name is reported, and the rate and channel count read as
        // zero.
        rig.backend.defaultName.reset();
        const auto noDefault = rig.service.gatherDeviceInfo();
        QVERIFY(!noDefault.defaultDeviceName);
        QCOMPARE(noDefault.inputSampleRate, 0.0);
        QCOMPARE(noDefault.inputChannels, 0);
    }

    // Without a sound server the list is empty for another reason than a missing microphone:
    // the facts and the log say which.
    void anUnreachableSoundServerIsNamed()
    {
        Rig rig;
        // The fake backend reports no connection, with this error text.
        rig.backend.connected = false;
        rig.backend.error = QStringLiteral("Connection refused");
        // The zero sample rate also fails the engine test, yet the sound-server finding still
        // comes first.
        rig.captures.configure = [](FakeAudioCapture& c, int) { c.format.sampleRate = 0; };
        LogCapture log;
        const AudioDiagnosticResult result = rig.run();
        QCOMPARE(result.deviceInfo->soundServerError, std::optional<QString>("Connection refused"));
        QVERIFY(result.deviceInfo->availableDevices.isEmpty());
        QCOMPARE(summaries(result.issues).first(),
            QStringLiteral("critical|Sound Server Not Running|refreshDevices"));
        QCOMPARE(result.issues.first().description(),
            QStringLiteral("The sound server (PulseAudio or PipeWire) cannot be reached: "
                           "Connection refused."));
        const auto quick = QCoro::waitFor(rig.service.quickCheck());
        QVERIFY(quick);
        QCOMPARE(quick->title(), QStringLiteral("Sound Server Not Running"));
        // The quick check's finding offers no automatic fix, while the full run's finding names
        // refreshDevices.
        QVERIFY(!quick->canAutoFix());
        // The connection error is logged both when it is met and in the summary block.
        QVERIFY(log.lines().contains(
            "[AudioDiagnosticService] Sound server not reachable: Connection refused"));
        QVERIFY(log.lines().contains("  Sound Server: Not reachable (Connection refused)"));
    }

    void engineAndCaptureFailures()
    {
        {
            Rig rig;
            rig.captures.configure = [](FakeAudioCapture& c, int number) {
                // The second capture is the engine test's; a start error there gives cannotStart
                // with the same message and skips the capture test.
                if (number == 2) c.startError = QStringLiteral("Device or resource busy");
            };
            const auto result = rig.run();
            QCOMPARE(
                result.audioEngineStatus, EngineStatus::cannotStart("Device or resource busy"));
            QCOMPARE(result.captureTestResult, std::optional(CaptureResult::notTested()));
        }
        {
            Rig rig;
            // The factory fails to create its second capture, so the engine cannot even be
            // created.
            rig.captures.failAt = 2; // the engine test's capture
            QCOMPARE(rig.run().audioEngineStatus, EngineStatus::cannotCreate());
        }
        {
            Rig rig;
            rig.captures.configure = [](FakeAudioCapture& c, int number) {
                // The third capture belongs to the capture test; its start error becomes a failed
                // result and the only finding.
                if (number == 3) c.startError = QStringLiteral("Stream died");
            };
            const auto result = rig.run();
            QCOMPARE(result.captureTestResult, std::optional(CaptureResult::failed("Stream died")));
            QCOMPARE(summaries(result.issues),
                QStringList { "critical|Audio Capture Test Failed|openMicrophoneSettings" });
        }
    }

    // Samples count only while the capture runs: what arrives after the stop is dropped.
    void captureStopsAfterHalfASecond()
    {
        Rig rig;
        auto task = rig.service.runCaptureTest();
        // The capture test is waiting on the fake clock once a single sleeper is pending.
        QTRY_COMPARE_WITH_TIMEOUT(rig.clock.pendingSleepers(), 1, 5000);
        QPointer<FakeAudioCapture> capture = rig.captures.last;
        capture->deliver(QList<float>(100, 0.5f));
        // At 499 ms the capture must still be running, so the second batch counts too.
        rig.clock.advance(std::chrono::milliseconds(499));
        QVERIFY(!capture->stopped);
        capture->deliver(QList<float>(100, 0.5f));
        // The last millisecond reaches the 500 ms duration and lets the capture test finish.
        rig.clock.advance(std::chrono::milliseconds(1));
        const CaptureResult result = QCoro::waitFor(std::move(task));
        QCOMPARE(result.kind(), CaptureResult::Kind::success);
        // Both batches are a constant 0.5, so the RMS of 0.5 gives 20·log10(0.5) ≈ -6.0206 dB.
        QVERIFY(std::abs(result.averageLevel() + 6.0206f) < 1e-3);
    }

    void quickCheck_data()
    {
        QTest::addColumn<int>("authorization");
        QTest::addColumn<bool>("noDevices");
        QTest::addColumn<QString>("expected");
        // refreshes says whether the quick check must refresh the device list.
        QTest::addColumn<bool>("refreshes");
        using P = platform::PermissionsBackend;
        const QString denied = "critical|Microphone Permission Denied|openMicrophoneSettings";
        // The quick check treats restricted like denied and attaches the settings fix.
        QTest::newRow("restricted reads as denied, with the fix")
            << P::kRestricted << false << denied << false;
        // A denied microphone ends the quick check before any device refresh.
        QTest::newRow("denied and no device: permission only, no refresh")
            << P::kDenied << true << denied << false;
        QTest::newRow("undecided with a device") << P::kNotDetermined << false << QString() << true;
        // With permission but no device, the finding is critical and has no fix.
        QTest::newRow("authorized, no device")
            << P::kAuthorized << true << "critical|No Audio Input Devices|-" << true;
        QTest::newRow("authorized with a device") << P::kAuthorized << false << QString() << true;
    }
    void quickCheck()
    {
        QFETCH(int, authorization);
        QFETCH(bool, noDevices);
        QFETCH(QString, expected);
        QFETCH(bool, refreshes);
        Rig rig;
        rig.permissionsBackend.authorization = authorization;
        if (noDevices) rig.backend.sourceList.clear();
        // availableDevicesChanged counts refreshes of the device list.
        QSignalSpy refreshed(&rig.devices, &AudioDeviceService::availableDevicesChanged);
        QSignalSpy diagnosing(&rig.service, &AudioDiagnosticService::isDiagnosingChanged);

        // Awaited directly, without the clock driving that Rig::run does.
        const auto found = await(rig.service.quickCheck());

        QCOMPARE(found ? summary(*found) : QString(), expected);
        QCOMPARE(refreshed.count() > 0, refreshes);
        // The quick check does not flag itself as diagnosing, stores no result and opens no
        // capture.
        QCOMPARE(diagnosing.count(), 0);
        QVERIFY(!rig.service.lastDiagnosticResult());
        QVERIFY(rig.captures.createdFor.isEmpty());
        // Each check makes its own finding.
        if (found) QVERIFY(*found != *await(rig.service.quickCheck()));
    }

    void fixes()
    {
        Rig rig;
        QCoro::waitFor(rig.service.performFix(FixAction::openMicrophoneSettings));
        QCoro::waitFor(rig.service.performFix(FixAction::openAccessibilitySettings));
        // Each settings fix opens its pane on the permissions backend, and the backend records the
        // panes in call order.
        QCOMPARE(rig.permissionsBackend.opened,
            (QList { platform::SettingsPane::microphone, platform::SettingsPane::accessibility }));

        // With the status undecided, the permission request shows one dialog.
        rig.permissionsBackend.authorization = platform::PermissionsBackend::kNotDetermined;
        QCoro::waitFor(rig.service.performFix(FixAction::requestMicrophonePermission));
        QCOMPARE(rig.permissionsBackend.dialogsShown.load(), 1);

        // No default among two: the first. The service stores no choice of its own.
        rig.backend.defaultName.reset();
        rig.devices.selectDevice("builtin");
        QCoro::waitFor(rig.service.performFix(FixAction::selectDefaultDevice));
        // With no default, the fix picks the first listed device, usb, over the current selection.
        QCOMPARE(rig.devices.selectedDevice()->id, QStringLiteral("usb"));
        rig.backend.defaultName = QStringLiteral("builtin");
        QCoro::waitFor(rig.service.performFix(FixAction::selectDefaultDevice));
        // Once the server names builtin as its default, the fix selects it.
        QCOMPARE(rig.devices.selectedDevice()->id, QStringLiteral("builtin"));

        // The third source exists only in the fake server until the refresh fix runs.
        rig.backend.sourceList.append(FakeAudioDeviceBackend::source("hdmi", "HDMI", 3));
        QCoro::waitFor(rig.service.performFix(FixAction::refreshDevices));
        // Refreshing picks up the newly added third source.
        QCOMPARE(rig.devices.availableDevices().size(), 3);

        rig.backend.sourceList.clear();
        QCoro::waitFor(rig.service.performFix(FixAction::selectDefaultDevice));
        // With no sources, selecting the default leaves no device selected.
        QVERIFY(!rig.devices.selectedDevice());
    }
};

QTEST_GUILESS_MAIN(TestAudioDiagnosticService)
#include "tst_audiodiagnosticservice.moc"
