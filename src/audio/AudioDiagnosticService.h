#pragma once

#include <chrono>
#include <optional>

#include <QList>
#include <QObject>

#include <QCoroTask>

#include "audio/AudioDiagnosticResult.h"
#include "audio/AudioDiagnostics.h"

class AudioDeviceService;
class Permissions;

namespace platform {
class AudioCaptureFactory;
class AudioDeviceBackend;
class Clock;
} // namespace platform

// Examines the audio input path on demand: permissions, devices, whether the selected input
// opens, and half a second of its sound. Turns what it finds into findings with their fixes.
class AudioDiagnosticService : public QObject, public AudioDiagnostics
{
    Q_OBJECT
    Q_PROPERTY(std::optional<AudioDiagnosticResult> lastDiagnosticResult READ lastDiagnosticResult
            NOTIFY lastDiagnosticResultChanged)
    Q_PROPERTY(bool isDiagnosing READ isDiagnosing NOTIFY isDiagnosingChanged)
public:
    static constexpr std::chrono::milliseconds kCaptureTestDuration { 500 };

    AudioDiagnosticService(AudioDeviceService& devices, platform::AudioDeviceBackend& backend,
        platform::AudioCaptureFactory& captures, Permissions& permissions, platform::Clock& clock,
        QObject* parent = nullptr);

    const std::optional<AudioDiagnosticResult>& lastDiagnosticResult() const
    {
        return m_lastDiagnosticResult;
    }
    bool isDiagnosing() const { return m_isDiagnosing; }

    QCoro::Task<AudioDiagnosticResult> runDiagnostics() override;
    QCoro::Task<std::optional<AudioDiagnosticIssue>> quickCheck() override;
    QCoro::Task<> performFix(AudioDiagnosticIssue::FixAction action) override;

    // The run's steps. The checks only read the facts they are given.
    QCoro::Task<AudioDiagnosticResult::PermissionStatus> currentPermissionStatus();
    AudioDiagnosticResult::DeviceInfo gatherDeviceInfo();
    QCoro::Task<AudioDiagnosticResult::AudioEngineStatus> testAudioEngine();
    QCoro::Task<AudioDiagnosticResult::CaptureTestResult> runCaptureTest();

    static QList<AudioDiagnosticIssue> checkPermissions(
        const AudioDiagnosticResult::PermissionStatus& status);
    static QList<AudioDiagnosticIssue> checkDevices(
        const std::optional<AudioDiagnosticResult::DeviceInfo>& info);
    static QList<AudioDiagnosticIssue> checkEngine(
        const AudioDiagnosticResult::AudioEngineStatus& status);
    static QList<AudioDiagnosticIssue> checkCapture(
        const AudioDiagnosticResult::CaptureTestResult& result);
    // Most severe first; equal severities keep their order.
    static QList<AudioDiagnosticIssue> sorted(QList<AudioDiagnosticIssue> issues);
    // RMS and peak of the samples in dBFS; noAudioCaptured for none.
    static AudioDiagnosticResult::CaptureTestResult measure(const QList<float>& samples);

    void printDiagnosticReport(const AudioDiagnosticResult& result) const;

signals:
    void lastDiagnosticResultChanged();
    void isDiagnosingChanged();

private:
    void setDiagnosing(bool value);
    // The selected device's source name; empty for the server's default input.
    QString selectedSource() const;

    AudioDeviceService& m_devices;
    platform::AudioDeviceBackend& m_backend;
    platform::AudioCaptureFactory& m_captures;
    Permissions& m_permissions;
    platform::Clock& m_clock;
    std::optional<AudioDiagnosticResult> m_lastDiagnosticResult;
    bool m_isDiagnosing = false;
};
