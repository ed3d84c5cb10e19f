/*
 * Holds the outcome of one diagnostic run: the gathered facts (devices, permissions, engine start
 * and capture levels) beside the findings derived from them. The engine and capture outcomes are
 * small tagged values whose constructors are private, so outside code builds them through their
 * static factories and each kind gets only the fields it fills. Every other field keeps its
 * default. All of the types use defaulted equality, so two results are equal only when every fact
 * and every finding matches, and findings match by identifier.
 */
#pragma once

#include <optional>
#include <variant>

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include "audio/AudioDevice.h"
#include "audio/AudioDiagnosticIssue.h"
#include "desktop/Permissions.h"
#include "platform/AudioCapture.h"

// The outcome of one full audio diagnostic run: its findings and the facts they came from.
struct AudioDiagnosticResult
{
    struct DeviceInfo
    {
        // Copied from the device service when the facts are gathered. It may name a device that is
        // absent from availableDevices, which checkDevices reports as a warning.
        std::optional<AudioDevice> selectedDevice;
        QList<AudioDevice> availableDevices;
        std::optional<QString> defaultDeviceName;
        // Stays 0, as does inputChannels, unless the server names a default source, that source is
        // listed, and a capture on it can be created.
        double inputSampleRate = 0;
        int inputChannels = 0;
        // Why the sound server could not be reached; none while it answers. Without it an
        // empty device list reads as "no microphone" when nothing can be listed at all.
        std::optional<QString> soundServerError;

        friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
    };

    struct PermissionStatus
    {
        // Defaults to notDetermined, so a status that was never filled reads as not yet asked
        // rather than as granted.
        Permissions::MicrophoneStatus microphone = Permissions::MicrophoneStatus::notDetermined;
        bool accessibility = false;

        friend bool operator==(const PermissionStatus&, const PermissionStatus&) = default;
    };

    class AudioEngineStatus
    {
    public:
        enum class Kind { notTested, healthy, cannotCreate, invalidInputFormat, cannotStart };

        // A default-built status is notTested, with an empty message and cause none.
        AudioEngineStatus() = default;

        static AudioEngineStatus notTested() { return AudioEngineStatus(Kind::notTested); }
        static AudioEngineStatus healthy() { return AudioEngineStatus(Kind::healthy); }
        static AudioEngineStatus cannotCreate() { return AudioEngineStatus(Kind::cannotCreate); }
        static AudioEngineStatus invalidInputFormat()
        {
            return AudioEngineStatus(Kind::invalidInputFormat);
        }
        static AudioEngineStatus cannotStart(const QString& message,
            platform::AudioCapture::Failure cause = platform::AudioCapture::Failure::other)
        {
            // When the caller gives no cause, the default is other. This differs from the member
            // default none that every other kind keeps.
            AudioEngineStatus status(Kind::cannotStart, message);
            status.m_cause = cause;
            return status;
        }

        Kind kind() const { return m_kind; }
        // The error's text for cannotStart.
        QString message() const { return m_message; }
        // Why it could not start, for cannotStart.
        platform::AudioCapture::Failure cause() const { return m_cause; }
        QString description() const;

        friend bool operator==(const AudioEngineStatus&, const AudioEngineStatus&) = default;

    private:
        // Private so that a kind is made only through the factories above; the message stays empty
        // for every kind except cannotStart.
        explicit AudioEngineStatus(Kind kind, const QString& message = {})
            : m_kind(kind)
            , m_message(message)
        { }
        Kind m_kind = Kind::notTested;
        QString m_message;
        platform::AudioCapture::Failure m_cause = platform::AudioCapture::Failure::none;
    };

    class CaptureTestResult
    {
    public:
        enum class Kind { success, failed, notTested, noAudioCaptured };

        CaptureTestResult() = default;

        // Both levels in dBFS (0 dB = full scale), never below -200.
        static CaptureTestResult success(float averageLevel, float peak)
        {
            // No range check happens here; the dBFS floor is enforced by whoever computes the
            // levels.
            CaptureTestResult result(Kind::success);
            result.m_averageLevel = averageLevel;
            result.m_peak = peak;
            return result;
        }
        static CaptureTestResult failed(const QString& message)
        {
            CaptureTestResult result(Kind::failed);
            result.m_message = message;
            return result;
        }
        static CaptureTestResult notTested() { return CaptureTestResult(Kind::notTested); }
        static CaptureTestResult noAudioCaptured()
        {
            return CaptureTestResult(Kind::noAudioCaptured);
        }

        Kind kind() const { return m_kind; }
        float averageLevel() const { return m_averageLevel; }
        float peak() const { return m_peak; }
        QString message() const { return m_message; }
        QString description() const;

        friend bool operator==(const CaptureTestResult&, const CaptureTestResult&) = default;

    private:
        explicit CaptureTestResult(Kind kind)
            : m_kind(kind)
        { }
        // A default-built result is notTested, with both levels 0 and no message.
        Kind m_kind = Kind::notTested;
        float m_averageLevel = 0;
        float m_peak = 0;
        QString m_message;
    };

    QDateTime timestamp;
    // The order is established by the service's sorted(): critical 3, then warning 2, then info 1.
    QList<AudioDiagnosticIssue> issues; // most severe first
    std::optional<DeviceInfo> deviceInfo;
    PermissionStatus permissionStatus;
    AudioEngineStatus audioEngineStatus;
    // Holds notTested when the run skipped the capture test, so a present value does not mean
    // audio was recorded.
    std::optional<CaptureTestResult> captureTestResult;

    // No finding of severity critical or warning.
    bool isHealthy() const { return isHealthy(issues); }
    // Static so that a finding list can be judged before any result is built.
    static bool isHealthy(const QList<AudioDiagnosticIssue>& issues);

    friend bool operator==(const AudioDiagnosticResult&, const AudioDiagnosticResult&) = default;
};

Q_DECLARE_METATYPE(AudioDiagnosticResult)
