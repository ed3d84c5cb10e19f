#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include "audio/AudioDiagnosticIssue.h"
#include "platform/AudioDeviceBackend.h"
#include "dictation/TranscriptionError.h"

class Permissions;

class AudioDeviceService;
class UserSettings;

namespace platform {
class AudioCapture;
class AudioCaptureFactory;
class AudioDeviceBackend;
class Clock;
class Ticker;
} // namespace platform

// Captures the microphone for one dictation at a time and hands out the whole recording as
// 16 kHz mono float samples; measures levels and silence on the way; saves recordings as WAV.
// Lives on the main thread; the capture runs on its own thread and delivers chunks here.
class AudioRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(float currentLevel READ currentLevel NOTIFY currentLevelChanged)
    Q_PROPERTY(float peakLevel READ peakLevel NOTIFY peakLevelChanged)
    Q_PROPERTY(double recordingDuration READ recordingDuration NOTIFY recordingDurationChanged)
    Q_PROPERTY(bool isSilent READ isSilent NOTIFY isSilentChanged)
    Q_PROPERTY(std::optional<AudioDiagnosticIssue> lastDiagnosticIssue READ lastDiagnosticIssue
            NOTIFY lastDiagnosticIssueChanged)
public:
    static constexpr double kSampleRate = 16000.0;
    static constexpr unsigned kChannelCount = 1;
    static constexpr int kBufferSize = 4096;
    static constexpr qsizetype kReservedSamples = 960000; // 60 s
    // The level while no sound has arrived (levels are dBFS: 0 would be full scale).
    static constexpr float kNoSoundLevel = -160.0f;

    AudioRecorder(AudioDeviceService& devices, platform::AudioDeviceBackend& deviceBackend,
        platform::AudioCaptureFactory& captureFactory, UserSettings& settings,
        Permissions& permissions, platform::Clock& clock, const QString& recordingsFolder,
        QObject* parent = nullptr);
    ~AudioRecorder() override;

    // <data>/Quillmar/Recordings, with <data> = $XDG_DATA_HOME or ~/.local/share.
    static QString defaultRecordingsFolder();

    bool isRecording() const { return m_isRecording; }
    float currentLevel() const { return m_currentLevel; }
    float peakLevel() const { return m_peakLevel; }
    double recordingDuration() const { return m_recordingDuration; }
    bool isSilent() const { return m_isSilent; }
    std::optional<AudioDiagnosticIssue> lastDiagnosticIssue() const
    {
        return m_lastDiagnosticIssue;
    }
    QDateTime recordingStartTime() const { return m_recordingStartTime; }
    int bufferCallCount() const { return m_bufferCallCount; }
    // The number of the recording that runs, or of the latest start: each start has its own.
    quint64 recordingNumber() const { return m_startAttempt; }

    // Nothing when capture runs; the error otherwise (also when a recording runs), with
    // lastDiagnosticIssue set first when the failure has one.
    QCoro::Task<std::optional<TranscriptionError>> startRecording();
    // The recording's samples; nothing when not recording or shorter than the minimum.
    std::optional<QList<float>> stopRecording();
    // The new file's location, or nothing; when the file could not be written, `error` gets
    // the reason. The folder is the user's alone (0700), each file 0600.
    std::optional<QUrl> saveAudioFile(const QList<float>& samples, QString* error = nullptr);

    // On the main thread, each time silence detection fires. `recording` is the
    // recordingNumber() of the recording that fell silent.
    std::function<void(quint64 recording)> onSilenceDetected;
    // On the main thread, at every 0.05 s tick while recording.
    std::function<void(float level)> onAudioLevelUpdate;
    // On the main thread, once, when the recording reaches the maximum duration. Capture has
    // stopped then; the samples wait for stopRecording. `recording` is the recordingNumber()
    // of the recording that reached it: a later one may run by the time this arrives.
    std::function<void(quint64 recording)> onMaxDurationReached;
    // Why a recording lost its input.
    enum class InputLoss { microphone, soundServer };
    // On the main thread, once, when the input being recorded disappears (unplugged) or the
    // sound server goes away. Capture has stopped then, before the sound server could move it
    // to another input; the samples recorded until then wait for stopRecording. `recording` is
    // the recordingNumber() of the recording that lost its input: a later one may run by now.
    std::function<void(InputLoss loss, quint64 recording)> onInputLost;

    // dBFS of one chunk: 20 log10(rms), floored at -200; an empty chunk is -160.
    static float level(const float* samples, qsizetype count);
    // "recording_<UTC time, ':' as '-'>" for a time.
    static QString recordingBaseName(const QDateTime& time);

signals:
    void isRecordingChanged(bool value);
    void currentLevelChanged(float value);
    void peakLevelChanged(float value);
    void recordingDurationChanged(double value);
    void isSilentChanged(bool value);
    void lastDiagnosticIssueChanged(const std::optional<AudioDiagnosticIssue>& value);

private:
    QCoro::Task<std::optional<AudioDiagnosticIssue>> runPreflightChecks();
    QCoro::Task<QString> setInputDevice(const QString& uniqueID);
    std::optional<quint32> findCoreAudioDevice(const QString& uniqueID, QString* sourceName) const;
    // The server's input that a device id names, monitors never.
    std::optional<platform::AudioSourceInfo> listedInput(const QString& uniqueID) const;
    void appendSamples(const QList<float>& samples);
    void checkSilence(float level);
    void startLevelTimer();
    void checkInputStillPresent();
    void inputLost(InputLoss loss, const QString& logLine);
    void stopCapture();
    void log(const QString& message);
    std::optional<TranscriptionError> fail(
        const std::optional<AudioDiagnosticIssue>& issue, const QString& message);

    void setIsRecording(bool value);
    void setCurrentLevel(float value);
    void setPeakLevel(float value);
    void setRecordingDuration(double value);
    void setIsSilent(bool value);
    void setLastDiagnosticIssue(const std::optional<AudioDiagnosticIssue>& value);

    AudioDeviceService& m_devices;
    platform::AudioDeviceBackend& m_deviceBackend;
    platform::AudioCaptureFactory& m_captureFactory;
    UserSettings& m_settings;
    Permissions& m_permissions;
    platform::Clock& m_clock;
    QString m_recordingsFolder;

    bool m_isRecording = false;
    float m_currentLevel = kNoSoundLevel;
    float m_peakLevel = 0;
    double m_recordingDuration = 0;
    bool m_isSilent = false;
    std::optional<AudioDiagnosticIssue> m_lastDiagnosticIssue;

    std::unique_ptr<platform::AudioCapture> m_capture;
    QList<float> m_audioBuffer;
    QDateTime m_recordingStartTime;
    std::optional<qint64> m_silenceStartMs;
    std::unique_ptr<platform::Ticker> m_levelUpdateTimer;
    int m_bufferCallCount = 0;
    bool m_hasChunk = false;
    bool m_limitReached = false;
    // The source being recorded, and whether it went away during the recording.
    QString m_recordingSource;
    bool m_inputLost = false;
    // A start in progress, and whether a stop arrived while it was; each start has its number.
    quint64 m_startAttempt = 0;
    bool m_starting = false;
    bool m_startAbandoned = false;
};
