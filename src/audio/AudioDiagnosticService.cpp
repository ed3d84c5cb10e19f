/*
 * Runs the audio diagnosis. runDiagnostics takes fixed steps: permissions, device facts, an engine
 * start test and, if nothing critical was found, a half-second capture whose levels are measured.
 * Each step only gathers facts, and a matching static check turns those facts into findings. The
 * findings are sorted most severe first, stored as the last result, announced and logged.
 * quickCheck is a lighter path that opens no capture and returns the first blocking problem.
 * performFix carries out a finding's fix action through the permissions and device services.
 */
#include "audio/AudioDiagnosticService.h"

#include "audio/CaptureStartAdvice.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/AudioDeviceService.h"
#include "audio/CaptureStartAdvice.h"
#include "audio/DiagnosticReport.h"
#include "desktop/Permissions.h"
#include "platform/AudioCapture.h"
#include "platform/AudioDeviceBackend.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "desktop/LinuxWording.h"

using Severity = AudioDiagnosticIssue::Severity;
using FixAction = AudioDiagnosticIssue::FixAction;
using MicrophoneStatus = Permissions::MicrophoneStatus;
using EngineStatus = AudioDiagnosticResult::AudioEngineStatus;
using CaptureResult = AudioDiagnosticResult::CaptureTestResult;

// Holds references only, so every object passed in must outlive the service.
AudioDiagnosticService::AudioDiagnosticService(AudioDeviceService& devices,
    platform::AudioDeviceBackend& backend, platform::AudioCaptureFactory& captures,
    Permissions& permissions, platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_devices(devices)
    , m_backend(backend)
    , m_captures(captures)
    , m_permissions(permissions)
    , m_clock(clock)
{ }

QCoro::Task<AudioDiagnosticResult> AudioDiagnosticService::runDiagnostics()
{
    // Announced before any await, so observers see the run as busy while permissions are fetched.
    setDiagnosing(true);
    QList<AudioDiagnosticIssue> issues;

    const auto permissions = co_await currentPermissionStatus();
    issues += checkPermissions(permissions);

    const auto deviceInfo = gatherDeviceInfo();
    issues += checkDevices(deviceInfo);

    const auto engine = co_await testAudioEngine();
    issues += checkEngine(engine);

    // A critical finding means recording cannot work. The capture test is then skipped and capture
    // stays notTested, which checkCapture turns into no finding.
    const bool critical = std::any_of(issues.cbegin(), issues.cend(),
        [](const AudioDiagnosticIssue& issue) { return issue.severity() == Severity::critical; });
    auto capture = CaptureResult::notTested();
    if (!critical) {
        capture = co_await runCaptureTest();
        issues += checkCapture(capture);
    }

    AudioDiagnosticResult result;
    // Time comes from the injected clock, not the system clock, as does the capture test's wait.
    result.timestamp = m_clock.now();
    result.issues = sorted(issues);
    result.deviceInfo = deviceInfo;
    result.permissionStatus = permissions;
    result.audioEngineStatus = engine;
    result.captureTestResult = capture;

    // Stored and announced before the report is logged and before the busy flag is cleared.
    m_lastDiagnosticResult = result;
    emit lastDiagnosticResultChanged();
    printDiagnosticReport(result);
    setDiagnosing(false);
    co_return result;
}

QCoro::Task<AudioDiagnosticResult::PermissionStatus>
AudioDiagnosticService::currentPermissionStatus()
{
    const Permissions::Status status = co_await m_permissions.currentStatus();
    co_return AudioDiagnosticResult::PermissionStatus { status.microphone, status.accessibility };
}

AudioDiagnosticResult::DeviceInfo AudioDiagnosticService::gatherDeviceInfo()
{
    // Refreshing first makes the lists current; the refresh may also change the selection to the
    // default or first device.
    m_devices.refreshDevices();
    AudioDiagnosticResult::DeviceInfo info;
    info.selectedDevice = m_devices.selectedDevice();
    info.availableDevices = m_devices.availableDevices();
    if (!m_backend.isConnected()) {
        // Falls back to a fixed text when the backend reports no error, so soundServerError is
        // never an empty string while disconnected.
        info.soundServerError = m_backend.lastError().isEmpty() ? QStringLiteral("not connected")
                                                                : m_backend.lastError();
        platform::logOut(QStringLiteral("[AudioDiagnosticService] Sound server not reachable: ")
            + *info.soundServerError);
    }
    // The format facts describe the server's default input, whichever device is selected.
    if (const auto defaultName = m_backend.defaultSource()) {
        // Sources are matched by name, and the description becomes the displayed name. If no
        // source matches, defaultDeviceName stays none and the format stays 0.
        for (const auto& source : m_backend.sources()) {
            if (source.name != *defaultName) continue;
            info.defaultDeviceName = source.description;
            // The capture is created only to read its format and is never started here.
            if (const auto capture = m_captures.create(source.name)) {
                const auto format = capture->inputFormat();
                info.inputSampleRate = format.sampleRate;
                info.inputChannels = format.channelCount;
            }
            break;
        }
    }
    return info;
}

QString AudioDiagnosticService::selectedSource() const
{
    const auto& selected = m_devices.selectedDevice();
    return selected ? selected->id : QString();
}

QCoro::Task<AudioDiagnosticResult::AudioEngineStatus> AudioDiagnosticService::testAudioEngine()
{
    // Each step stops at the first failure, in order: create, format, prepare, then start. A
    // sample rate of 0 is reported before preparing is attempted.
    const auto capture = m_captures.create(selectedSource());
    if (!capture) co_return EngineStatus::cannotCreate();
    if (capture->inputFormat().sampleRate == 0) co_return EngineStatus::invalidInputFormat();
    if (capture->prepare() != platform::AudioCapture::PrepareResult::ok)
        co_return EngineStatus::cannotStart(
            QStringLiteral("The input's format cannot be converted for recording"));
    // start() yields an error text on failure and none on success; the capture's own failure cause
    // goes with the text so checkEngine can choose its wording.
    if (const auto error = co_await capture->start())
        co_return EngineStatus::cannotStart(*error, capture->failure());
    // Stopped right after a successful start, because this step only proves the input opens.
    capture->stop();
    co_return EngineStatus::healthy();
}

QCoro::Task<AudioDiagnosticResult::CaptureTestResult> AudioDiagnosticService::runCaptureTest()
{
    // A fresh capture, separate from the one the engine test created and released.
    const auto capture = m_captures.create(selectedSource());
    if (!capture) co_return CaptureResult::failed(QStringLiteral("Cannot set up audio capture"));
    if (!(capture->inputFormat().sampleRate > 0))
        co_return CaptureResult::failed(QStringLiteral("Invalid input format"));
    if (capture->prepare() != platform::AudioCapture::PrepareResult::ok)
        co_return CaptureResult::failed(
            QStringLiteral("The input's format cannot be converted for recording"));

    auto samples = std::make_shared<QList<float>>();
    // The lambda holds its own copy of the shared store, and the capture is the connection's
    // context, so the connection ends with the capture.
    QObject::connect(capture.get(), &platform::AudioCapture::chunkCaptured, capture.get(),
        [samples](const QList<float>& chunk) { samples->append(chunk); });
    if (const auto error = co_await capture->start()) co_return CaptureResult::failed(*error);

    // Waits kCaptureTestDuration (500 ms) on the injected clock while chunks accumulate.
    co_await m_clock.sleep(kCaptureTestDuration);
    // Stopping hands over the chunks still on their way; only then is the store complete.
    capture->stop();
    co_return measure(*samples);
}

AudioDiagnosticResult::CaptureTestResult AudioDiagnosticService::measure(
    const QList<float>& samples)
{
    // No samples at all means the input delivered nothing, which differs from silence; silence
    // still measures and gives -200 dB.
    if (samples.isEmpty()) return CaptureResult::noAudioCaptured();
    float sumOfSquares = 0;
    float peak = 0;
    for (const float sample : samples) {
        sumOfSquares += sample * sample;
        peak = std::max(peak, std::abs(sample));
    }
    // Example: samples 0.5 and -0.5 give a sum of squares of 0.5, a mean of 0.25 and an RMS of
    // 0.5, so the average is 20·log10(0.5) ≈ -6.0 dB, and the peak of 0.5 is also ≈ -6.0 dB.
    const float rms = std::sqrt(sumOfSquares / float(samples.size()));
    // The 1e-10 floor keeps log10 away from 0; all-zero input yields 20·log10(1e-10) = -200 dB
    // rather than minus infinity.
    const float average = 20.0f * std::log10(std::max(rms, 1e-10f));
    const float peakLevel = 20.0f * std::log10(std::max(peak, 1e-10f));
    return CaptureResult::success(average, peakLevel);
}

QList<AudioDiagnosticIssue> AudioDiagnosticService::checkPermissions(
    const AudioDiagnosticResult::PermissionStatus& status)
{
    QList<AudioDiagnosticIssue> issues;
    // authorized adds nothing; each other status adds exactly one finding.
    switch (status.microphone) {
    case MicrophoneStatus::notDetermined:
        issues.append({ Severity::warning, QStringLiteral("Microphone Permission Not Requested"),
            QStringLiteral("Quillmar hasn't requested microphone access yet."),
            QStringLiteral("Grant permission when prompted, or start a recording to trigger the "
                           "request."),
            true, FixAction::requestMicrophonePermission });
        break;
    case MicrophoneStatus::denied:
        issues.append({ Severity::critical, QStringLiteral("Microphone Permission Denied"),
            QStringLiteral("Quillmar cannot access your microphone. Recording will not work."),
            LinuxWording::text(u"Open System Settings > Privacy & Security > Microphone and "
                               u"enable access for Quillmar."),
            true, FixAction::openMicrophoneSettings });
        break;
    case MicrophoneStatus::restricted:
        issues.append({ Severity::critical, QStringLiteral("Microphone Access Restricted"),
            QStringLiteral("Microphone access is restricted by a device policy."),
            QStringLiteral("Contact your system administrator to enable microphone access."), false,
            std::nullopt });
        break;
    case MicrophoneStatus::authorized:
        break;
    }
    // Checked independently of the microphone, so this step yields at most two findings.
    if (!status.accessibility) {
        issues.append({ Severity::warning, LinuxWording::text(u"Accessibility Permission Missing"),
            LinuxWording::text(u"Global hotkeys and auto-paste may not work without "
                               u"accessibility permission."),
            LinuxWording::text(u"Open System Settings > Privacy & Security > Accessibility and "
                               u"enable Quillmar."),
            true, FixAction::openAccessibilitySettings });
    }
    return issues;
}

QList<AudioDiagnosticIssue> AudioDiagnosticService::checkDevices(
    const std::optional<AudioDiagnosticResult::DeviceInfo>& info)
{
    if (!info) {
        return { { Severity::critical, QStringLiteral("Cannot Check Audio Devices"),
            QStringLiteral("Failed to enumerate audio input devices."),
            QStringLiteral("Try restarting the app or your computer."), false, std::nullopt } };
    }
    // Tested before the plain empty-list case, so an empty list with a server error becomes the
    // server finding rather than a missing-microphone finding.
    if (info->availableDevices.isEmpty() && info->soundServerError) {
        return { AudioDiagnosticIssue::soundServerNotRunning(
            *info->soundServerError, FixAction::refreshDevices) };
    }
    if (info->availableDevices.isEmpty()) {
        return { { Severity::critical, QStringLiteral("No Audio Input Devices Found"),
            QStringLiteral("No microphones or audio input devices are available."),
            QStringLiteral("Connect a microphone or check your audio device connections. If using "
                           "Bluetooth, ensure it's paired and connected."),
            true, FixAction::refreshDevices } };
    }
    // At most one device finding is returned; each case below is reached only when the ones above
    // did not apply.
    if (!info->selectedDevice) {
        return { { Severity::warning, QStringLiteral("No Device Selected"),
            QStringLiteral("No audio input device is currently selected."),
            QStringLiteral("Select an audio input device from Settings > Sound."), true,
            FixAction::selectDefaultDevice } };
    }
    // Uses AudioDevice equality to decide whether the selection is still listed.
    if (!info->availableDevices.contains(*info->selectedDevice)) {
        return { { Severity::warning, QStringLiteral("Selected Device Not Available"),
            QStringLiteral("The selected device '") + info->selectedDevice->name
                + QStringLiteral("' is no longer connected."),
            QStringLiteral("Select a different audio input device or reconnect the device."), true,
            FixAction::selectDefaultDevice } };
    }
    return {};
}

QList<AudioDiagnosticIssue> AudioDiagnosticService::checkEngine(const EngineStatus& status)
{
    switch (status.kind()) {
    // notTested yields nothing, the same as healthy.
    case EngineStatus::Kind::healthy:
    case EngineStatus::Kind::notTested:
        return {};
    case EngineStatus::Kind::invalidInputFormat:
        return { { Severity::critical, QStringLiteral("Invalid Audio Input Format"),
            QStringLiteral("The audio input device returned an invalid format (sample rate: 0)."),
            LinuxWording::text(u"Check microphone permissions in System Settings. The app may "
                               u"not have permission to access audio."),
            true, FixAction::openMicrophoneSettings } };
    case EngineStatus::Kind::cannotCreate:
        return { { Severity::critical, QStringLiteral("Cannot Create Audio Engine"),
            QStringLiteral("Failed to initialize the audio system."),
            QStringLiteral("Try restarting the app. If the issue persists, restart your computer."),
            false, std::nullopt } };
    case EngineStatus::Kind::cannotStart:
        // An unreachable server gets the same finding as in the device check instead of a generic
        // engine failure, with the start error as its reason.
        if (status.cause() == platform::AudioCapture::Failure::serverUnreachable)
            return { AudioDiagnosticIssue::soundServerNotRunning(
                status.message(), FixAction::refreshDevices) };
        return { { Severity::critical, QStringLiteral("Cannot Start Audio Engine"),
            QStringLiteral("Failed to start audio capture: ")
                + captureStartReason(status.cause(), status.message()),
            status.cause() == platform::AudioCapture::Failure::other
                    || status.cause() == platform::AudioCapture::Failure::none
                ? QStringLiteral("Ensure no other app is exclusively using the microphone. Try "
                                 "closing other audio apps.")
                : captureStartAdvice(status.cause()),
            false, std::nullopt } };
    }
    return {};
}

QList<AudioDiagnosticIssue> AudioDiagnosticService::checkCapture(const CaptureResult& result)
{
    switch (result.kind()) {
    case CaptureResult::Kind::success:
        // The threshold is -60 dBFS: an average of -65 gives a warning and -55 gives none. Peak is
        // not considered.
        if (result.averageLevel() < -60.0f) {
            return { { Severity::warning, QStringLiteral("Very Low Audio Level"),
                QStringLiteral("Audio is being captured but at very low levels (avg: ")
                    + diagnosticreport::formatOneDecimal(result.averageLevel())
                    + QStringLiteral(" dB)."),
                LinuxWording::text(u"Check your microphone volume in System Settings, or speak "
                                   u"closer to the microphone."),
                false, std::nullopt } };
        }
        return {};
    case CaptureResult::Kind::failed:
        return { { Severity::critical, QStringLiteral("Audio Capture Test Failed"),
            QStringLiteral("Failed to capture test audio: ") + result.message(),
            QStringLiteral("Ensure microphone permissions are granted and the device is "
                           "connected."),
            true, FixAction::openMicrophoneSettings } };
    case CaptureResult::Kind::notTested:
        return {};
    case CaptureResult::Kind::noAudioCaptured:
        return { { Severity::critical, QStringLiteral("No Audio Captured"),
            QStringLiteral("The audio engine started but no audio samples were received."),
            LinuxWording::text(u"Your microphone may be muted or disconnected. Check System "
                               u"Settings > Sound > Input."),
            false, std::nullopt } };
    }
    return {};
}

QList<AudioDiagnosticIssue> AudioDiagnosticService::sorted(QList<AudioDiagnosticIssue> issues)
{
    // Sorts descending by the raw severity value. Example: [warning A, critical B, warning C]
    // becomes [B, A, C], since the stable sort keeps A before C.
    std::stable_sort(issues.begin(), issues.end(),
        [](const AudioDiagnosticIssue& a, const AudioDiagnosticIssue& b) {
            return int(a.severity()) > int(b.severity());
        });
    return issues;
}

void AudioDiagnosticService::printDiagnosticReport(const AudioDiagnosticResult& result) const
{
    QString text = diagnosticreport::text(result);
    // Drops the text's final character, which the report is taken to end with as a newline.
    text.chop(1); // logOut ends the last line itself
    platform::logOut(text);
}

QCoro::Task<std::optional<AudioDiagnosticIssue>> AudioDiagnosticService::quickCheck()
{
    // Restricted and denied are treated alike, and an undetermined permission is not a finding
    // here.
    const MicrophoneStatus status = co_await m_permissions.microphoneStatus();
    if (status == MicrophoneStatus::restricted || status == MicrophoneStatus::denied) {
        co_return AudioDiagnosticIssue(Severity::critical,
            QStringLiteral("Microphone Permission Denied"),
            QStringLiteral("Quillmar cannot access your microphone."),
            LinuxWording::text(
                u"Open System Settings > Privacy & Security > Microphone and enable Quillmar."),
            true, FixAction::openMicrophoneSettings);
    }
    m_devices.refreshDevices();
    // Unlike gatherDeviceInfo there is no fallback text, so an empty lastError gives a description
    // ending in a period, and no fix action is attached.
    if (m_devices.availableDevices().isEmpty() && !m_backend.isConnected())
        co_return AudioDiagnosticIssue::soundServerNotRunning(m_backend.lastError());
    if (m_devices.availableDevices().isEmpty()) {
        co_return AudioDiagnosticIssue(Severity::critical, QStringLiteral("No Audio Input Devices"),
            QStringLiteral("No microphones or audio input devices were found."),
            QStringLiteral("Connect a microphone or check your audio device connections."), false,
            std::nullopt);
    }
    const auto& selected = m_devices.selectedDevice();
    // Having no selection at all is not reported here, unlike in checkDevices.
    if (selected && !m_devices.availableDevices().contains(*selected)) {
        co_return AudioDiagnosticIssue(Severity::warning,
            QStringLiteral("Selected Device Unavailable"),
            QStringLiteral("The previously selected audio device is no longer connected."),
            QStringLiteral("Select a different audio input device."), true,
            FixAction::selectDefaultDevice);
    }
    co_return std::nullopt;
}

QCoro::Task<> AudioDiagnosticService::performFix(AudioDiagnosticIssue::FixAction action)
{
    switch (action) {
    case FixAction::openMicrophoneSettings:
        m_permissions.openMicrophoneSettings();
        break;
    case FixAction::openAccessibilitySettings:
        m_permissions.openAccessibilitySettings();
        break;
    case FixAction::requestMicrophonePermission:
        co_await m_permissions.requestMicrophonePermission();
        break;
    // Prefers the device marked default, then the first listed. With an empty list after the
    // refresh nothing is selected.
    case FixAction::selectDefaultDevice: {
        m_devices.refreshDevices();
        const auto& devices = m_devices.availableDevices();
        const auto preferred = std::find_if(devices.cbegin(), devices.cend(),
            [](const AudioDevice& device) { return device.isDefault; });
        if (preferred != devices.cend())
            m_devices.selectDevice(preferred->id);
        else if (!devices.isEmpty())
            m_devices.selectDevice(devices.first().id);
        break;
    }
    case FixAction::refreshDevices:
        m_devices.refreshDevices();
        break;
    }
}

void AudioDiagnosticService::setDiagnosing(bool value)
{
    // Announces on every call, even when the value is unchanged.
    m_isDiagnosing = value;
    emit isDiagnosingChanged();
}
