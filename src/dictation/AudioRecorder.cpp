/*
 * Records microphone audio into an in-memory buffer of float samples and reports level, peak,
 * duration and silence while it runs. A start runs pre-flight checks (permission, device list, a
 * probe capture), picks the selected or default source, then creates and prepares a capture; only
 * after that capture's asynchronous start succeeds does it become m_capture and the recording flag
 * turn true. Samples arrive through chunkCaptured into appendSamples, which enforces the maximum
 * duration and silence detection, while input loss arrives from a capture interruption or the
 * backend's sourcesChanged. Each start takes an attempt number that queued callbacks carry, so
 * owners can ignore events from an older recording. stopRecording hands back the buffer only when
 * it reaches the minimum duration, and saveAudioFile writes such a buffer as a WAV file in a
 * private recordings folder.
 */
#include "dictation/AudioRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include <QDir>
#include <QPointer>
#include <QFile>

#include <QCoroFuture>

#include "audio/AudioDeviceService.h"
#include "audio/CaptureStartAdvice.h"
#include "settings/UserSettings.h"
#include "dictation/WavWriter.h"
#include "platform/AudioCapture.h"
#include "platform/AudioDeviceBackend.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "desktop/Permissions.h"
#include "desktop/LinuxWording.h"

namespace {

using Issue = AudioDiagnosticIssue;

// Period of the ticker that forwards the current level to onAudioLevelUpdate.
constexpr auto kLevelInterval = std::chrono::milliseconds(50);

// A number as the log lines show it: shortest form, integral values with ".0".
QString number(double value)
{
    // Finite whole values below 1e15 print with one decimal, e.g. 3 gives "3.0"; everything else
    // takes the shortest round-trip form, e.g. 0.25 gives "0.25", and the bound keeps huge values
    // out of fixed notation.
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Console-only variant; the member log() also appends the line to the audio debug file.
void logRecorder(const QString& message)
{
    platform::logOut(QStringLiteral("[AudioRecorder] ") + message);
}

// Returned by runPreflightChecks when the permission status is denied or restricted.
Issue permissionDeniedIssue()
{
    return Issue(Issue::Severity::critical, QStringLiteral("Microphone Permission Denied"),
        QStringLiteral("Quillmar cannot access your microphone."),
        LinuxWording::text(
            u"Open System Settings > Privacy & Security > Microphone and enable Quillmar."),
        true, Issue::FixAction::openMicrophoneSettings);
}

// Returned when the refreshed device list is still empty although the sound server is connected.
Issue noMicrophonesIssue()
{
    return Issue(Issue::Severity::critical, QStringLiteral("No Microphones Found"),
        QStringLiteral("No audio input devices are available."),
        LinuxWording::text(u"Connect a microphone or check that your built-in microphone is "
                           u"working in System Settings > Sound > Input."),
        false, std::nullopt);
}

// Returned when the probe capture cannot be created or reports a zero sample rate.
Issue notRespondingIssue()
{
    return Issue(Issue::Severity::critical, QStringLiteral("Audio System Not Responding"),
        QStringLiteral("The audio system returned invalid data."),
        LinuxWording::text(
            u"Check microphone permissions. If already granted, try restarting your Mac."),
        true, Issue::FixAction::openMicrophoneSettings);
}

// Used by startRecording when the capture factory returns no capture.
Issue engineFailureIssue()
{
    return Issue(Issue::Severity::critical, QStringLiteral("Audio Engine Failure"),
        QStringLiteral("Failed to initialize the audio system."),
        LinuxWording::text(u"Try restarting Quillmar or your Mac."), false, std::nullopt);
}

// Used when the real capture's input format has no positive sample rate.
Issue noAudioInputIssue()
{
    return Issue(Issue::Severity::critical, QStringLiteral("No Audio Input"),
        QStringLiteral("Cannot access microphone (sample rate is 0)."),
        LinuxWording::text(
            u"Check microphone permissions in System Settings > Privacy & Security > Microphone."),
        true, Issue::FixAction::openMicrophoneSettings);
}

// The error text is appended to a fixed description, so callers pass a readable reason rather than
// a raw code.
Issue startFailedIssue(const QString& error, const QString& remediation)
{
    return Issue(Issue::Severity::critical, QStringLiteral("Audio Engine Start Failed"),
        QStringLiteral("Could not start audio capture: ") + error, remediation, false,
        std::nullopt);
}

} // namespace

AudioRecorder::AudioRecorder(AudioDeviceService& devices,
    platform::AudioDeviceBackend& deviceBackend, platform::AudioCaptureFactory& captureFactory,
    UserSettings& settings, Permissions& permissions, platform::Clock& clock,
    const QString& recordingsFolder, QObject* parent)
    : QObject(parent)
    , m_devices(devices)
    , m_deviceBackend(deviceBackend)
    , m_captureFactory(captureFactory)
    , m_settings(settings)
    , m_permissions(permissions)
    , m_clock(clock)
    , m_recordingsFolder(recordingsFolder)
{
    // Every change in the backend's source list rechecks that the recorded input still exists, so
    // an unplugged microphone ends capture even when the capture itself reports nothing.
    connect(&m_deviceBackend, &platform::AudioDeviceBackend::sourcesChanged, this,
        &AudioRecorder::checkInputStillPresent);
    log(QStringLiteral("Initialized"));
}

AudioRecorder::~AudioRecorder()
{
    // Ends the level ticker and halts the capture; the owned capture object is then destroyed with
    // its member pointer.
    m_levelUpdateTimer.reset();
    if (m_capture) m_capture->stop();
}

QString AudioRecorder::defaultRecordingsFolder()
{
    // XDG_DATA_HOME counts only when set to an absolute path; otherwise the home-based default
    // applies, e.g. HOME=/home/u gives /home/u/.local/share/.../Recordings.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Quillmar/Recordings");
}

float AudioRecorder::level(const float* samples, qsizetype count)
{
    // An empty chunk reports kNoSoundLevel instead of dividing by zero.
    if (count <= 0) return kNoSoundLevel;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += double(samples[i]) * double(samples[i]);
    // RMS of the chunk in decibels: a sine of amplitude 1 has rms about 0.707 and gives about -3
    // dB, while rms is floored at 1e-10 so pure silence gives -200 dB instead of log10(0).
    const float rms = float(std::sqrt(sum / double(count)));
    return 20.0f * std::log10(std::max(rms, 1e-10f));
}

QString AudioRecorder::recordingBaseName(const QDateTime& time)
{
    // UTC ISO time with every ':' replaced by '-', so a time of 09:05:30 appears as 09-05-30 and
    // the name holds no colon.
    QString stamp = time.toUTC().toString(Qt::ISODate);
    stamp.replace(u':', u'-');
    return QStringLiteral("recording_") + stamp;
}

QCoro::Task<std::optional<TranscriptionError>> AudioRecorder::startRecording()
{
    // A busy recorder never answers a start as if it had started: the caller would take the
    // running capture for a new one. A start that a stop abandoned is replaced by this one.
    if (m_isRecording || (m_starting && !m_startAbandoned)) {
        log(QStringLiteral("Already recording, ignoring start request"));
        co_return TranscriptionError::audioCaptureFailed(QStringLiteral("Already recording"));
    }
    // The StartingFlag guard clears m_starting on every exit of this coroutine, but only while no
    // newer start has taken the attempt number; isAbandoned lets each point after an await notice
    // a stop or a replacement.
    const quint64 attempt = ++m_startAttempt;
    m_starting = true;
    m_startAbandoned = false;
    // The recorder may be destroyed while the start waits; every step after a wait checks.
    QPointer<AudioRecorder> self(this);
    struct StartingFlag
    {
        QPointer<AudioRecorder> recorder;
        quint64 attempt;
        ~StartingFlag()
        {
            if (recorder && recorder->m_startAttempt == attempt) recorder->m_starting = false;
        }
    } startingFlag { self, attempt };
    const auto isAbandoned
        = [this, attempt] { return m_startAbandoned || m_startAttempt != attempt; };

    log(QStringLiteral("Starting recording..."));
    // Clears the previous start's issue before the checks, so an old issue never outlives a later
    // successful start.
    setLastDiagnosticIssue(std::nullopt);
    m_bufferCallCount = 0;

    // Result once a stop set m_startAbandoned or a newer attempt took over: the caller sees
    // cancelled, not a capture failure.
    const auto abandoned = [this]() -> std::optional<TranscriptionError> {
        logRecorder(QStringLiteral("Recording start cancelled by a stop"));
        return TranscriptionError::cancelled();
    };

    const std::optional<AudioDiagnosticIssue> preflightIssue = co_await runPreflightChecks();
    // The recorder was destroyed during the await, so no member may be touched and only cancelled
    // is returned.
    if (!self) co_return TranscriptionError::cancelled();
    if (isAbandoned()) co_return abandoned();
    if (preflightIssue) {
        log(QStringLiteral("Pre-flight check failed: ") + preflightIssue->title());
        // The failure message joins the issue's title and remediation, e.g. "No Microphones Found:
        // Connect a microphone...".
        co_return fail(preflightIssue,
            preflightIssue->title() + QStringLiteral(": ") + preflightIssue->remediation());
    }

    // Per-recording state is reset only once the checks pass; m_hasChunk false lets the first
    // chunk set the peak on its own.
    m_audioBuffer = QList<float>();
    m_audioBuffer.reserve(kReservedSamples);
    m_recordingStartTime = m_clock.now();
    m_silenceStartMs.reset();
    m_hasChunk = false;
    m_limitReached = false;
    m_inputLost = false;
    setCurrentLevel(kNoSoundLevel);
    setPeakLevel(0);
    setRecordingDuration(0);
    setIsSilent(false);

    QString source;
    // A selected device is looked up by id (setInputDevice falls back to the default when it is
    // unlisted); without a selection the backend default is used, or an empty name when none is
    // known.
    if (const auto selected = m_devices.selectedDevice()) {
        source = co_await setInputDevice(selected->id);
        if (!self) co_return TranscriptionError::cancelled();
        if (isAbandoned()) co_return abandoned();
    } else {
        source = m_deviceBackend.defaultSource().value_or(QString());
    }

    m_recordingSource = source;
    std::unique_ptr<platform::AudioCapture> capture = m_captureFactory.create(source);
    // The factory may return no capture at all; this is reported as an engine failure with its own
    // issue.
    if (!capture) {
        logRecorder(QStringLiteral("Failed to create audio engine"));
        co_return fail(engineFailureIssue(),
            QStringLiteral("Failed to create audio engine. Try restarting the app."));
    }

    const platform::AudioInputFormat input = capture->inputFormat();
    log(QStringLiteral("Input format: ") + number(input.sampleRate) + QStringLiteral(" Hz, ")
        + QString::number(input.channelCount) + QStringLiteral(" channels"));
    log(QStringLiteral("Full format description: ") + input.description);
    // Written as !(rate > 0) so a NaN rate is rejected too, which rate <= 0 would let through.
    if (!(input.sampleRate > 0)) {
        log(QStringLiteral("Invalid input sample rate: ") + number(input.sampleRate));
        co_return fail(noAudioInputIssue(),
            QStringLiteral("No audio input detected. Please check: 1) Microphone "
                           "permissions are granted 2) A microphone is connected 3) No "
                           "other app is blocking the microphone"));
    }

    // The two prepare failures carry no diagnostic issue, so lastDiagnosticIssue stays cleared for
    // them.
    switch (capture->prepare()) {
    case platform::AudioCapture::PrepareResult::targetFormatFailed:
        co_return fail(std::nullopt, QStringLiteral("Failed to create target audio format"));
    case platform::AudioCapture::PrepareResult::converterFailed:
        co_return fail(std::nullopt, QStringLiteral("Failed to create audio converter"));
    case platform::AudioCapture::PrepareResult::ok:
        break;
    }

    log(QStringLiteral("Installing tap with bufferSize: ") + QString::number(kBufferSize));
    // Only the current start's capture feeds the buffer: one that a newer start replaced
    // while it was opening must not add to the newer recording.
    connect(capture.get(), &platform::AudioCapture::chunkCaptured, this,
        [this, attempt](const QList<float>& samples) {
            if (attempt == m_startAttempt) appendSamples(samples);
        });
    connect(capture.get(), &platform::AudioCapture::interrupted, this,
        [this, attempt](platform::AudioCapture::Failure cause) {
            // Interruptions from a replaced attempt or outside recording are ignored; sourceGone
            // becomes a microphone loss and every other cause a lost sound server.
            if (attempt != m_startAttempt || !m_isRecording) return;
            if (cause == platform::AudioCapture::Failure::sourceGone)
                inputLost(InputLoss::microphone,
                    QStringLiteral("Input device disconnected: ") + m_recordingSource
                        + QStringLiteral(", capture stopped"));
            else
                inputLost(InputLoss::soundServer,
                    QStringLiteral("Sound server connection lost, capture stopped"));
        });
    log(QStringLiteral("Tap installed successfully"));

    // Kept here until it runs, so a newer start never finds it in m_capture.
    const std::optional<QString> startError = co_await capture->start();
    // Stops the capture that never became m_capture and hands it to deleteLater, since it may
    // still be inside one of its own signals.
    const auto close = [&capture] {
        capture->stop();
        capture.release()->deleteLater();
    };
    if (!self) co_return TranscriptionError::cancelled();
    if (isAbandoned()) {
        close();
        co_return abandoned();
    }
    if (startError) {
        // The cause is read before close() releases the capture.
        const platform::AudioCapture::Failure cause = capture->failure();
        close();
        // An unreachable sound server gets its own issue instead of the generic start failure.
        if (cause == platform::AudioCapture::Failure::serverUnreachable) {
            const Issue issue = AudioDiagnosticIssue::soundServerNotRunning(*startError);
            co_return fail(issue, issue.title() + QStringLiteral(": ") + issue.remediation());
        }
        // Failure::other takes a fixed hint for the message; every other cause takes
        // captureStartAdvice.
        const QString advice = cause == platform::AudioCapture::Failure::other
            ? QStringLiteral("Make sure no other app is exclusively using the microphone.")
            : captureStartAdvice(cause);
        if (cause == platform::AudioCapture::Failure::sourceGone)
            logRecorder(QStringLiteral("The input is gone: ") + *startError);
        const QString reason = captureStartReason(cause, *startError);
        co_return fail(startFailedIssue(reason, captureStartAdvice(cause)),
            QStringLiteral("Failed to start audio capture: ") + reason + QStringLiteral(". ")
                + advice);
    }
    // Only a started capture becomes m_capture, so stopCapture and the input checks always act on
    // a running one.
    m_capture = std::move(capture);

    setIsRecording(true);
    log(QStringLiteral("Recording started successfully! Audio engine running: ")
        + (m_capture->isRunning() ? QStringLiteral("true") : QStringLiteral("false")));
    startLevelTimer();
    // The input may have gone while the capture started, when nothing was looking.
    checkInputStillPresent();
    co_return std::nullopt;
}

std::optional<TranscriptionError> AudioRecorder::fail(
    const std::optional<AudioDiagnosticIssue>& issue, const QString& message)
{
    // A failure without an issue leaves lastDiagnosticIssue as it is; startRecording cleared it
    // before the checks.
    if (issue) setLastDiagnosticIssue(issue);
    return TranscriptionError::audioCaptureFailed(message);
}

QCoro::Task<std::optional<AudioDiagnosticIssue>> AudioRecorder::runPreflightChecks()
{
    logRecorder(QStringLiteral("Running pre-flight checks..."));

    QPointer<AudioRecorder> self(this);
    // The recorder may be destroyed while the permission query waits; no issue is returned then,
    // and the caller checks for itself.
    const Permissions::MicrophoneStatus status = co_await m_permissions.microphoneStatus();
    if (!self) co_return std::nullopt;
    logRecorder(QStringLiteral("Microphone permission: ") + Permissions::name(status));
    if (status == Permissions::MicrophoneStatus::denied
        || status == Permissions::MicrophoneStatus::restricted)
        co_return permissionDeniedIssue();

    // Refreshes the list so the emptiness check sees the current devices, not a stale list.
    m_devices.refreshDevices();
    if (m_devices.availableDevices().isEmpty() && !m_deviceBackend.isConnected()) {
        // An empty list from a lost connection says nothing about the microphones: the
        // server may be back already and the list only waiting for its next retry.
        const bool connected = co_await m_deviceBackend.reconnectNow();
        if (!self) co_return std::nullopt;
        logRecorder(QStringLiteral("Sound server asked again: ")
            + (connected ? QStringLiteral("connected") : QStringLiteral("not reached")));
        m_devices.refreshDevices();
    }
    logRecorder(QStringLiteral("Available devices: ")
        + QString::number(m_devices.availableDevices().size()));
    if (m_devices.availableDevices().isEmpty()) {
        if (!m_deviceBackend.isConnected())
            co_return AudioDiagnosticIssue::soundServerNotRunning(m_deviceBackend.lastError());
        co_return noMicrophonesIssue();
    }

    // The input that would be recorded, opened but never started: the selected one while the
    // server lists it, else the default, as the start itself chooses.
    const auto selected = m_devices.selectedDevice();
    // A selected device the server no longer lists falls back to the default source, matching the
    // fallback in setInputDevice.
    const auto listed = selected ? listedInput(selected->id) : std::nullopt;
    const QString source
        = listed ? listed->name : m_deviceBackend.defaultSource().value_or(QString());
    const std::unique_ptr<platform::AudioCapture> probe = m_captureFactory.create(source);
    // The probe is only opened to read its format and is destroyed when this coroutine ends.
    if (!probe || probe->inputFormat().sampleRate == 0) {
        logRecorder(QStringLiteral("Audio engine test failed - sample rate is 0"));
        co_return notRespondingIssue();
    }
    logRecorder(QStringLiteral("Pre-flight checks passed"));
    co_return std::nullopt;
}

QCoro::Task<QString> AudioRecorder::setInputDevice(const QString& uniqueID)
{
    logRecorder(QStringLiteral("Setting input device with uniqueID: ") + uniqueID);
    QString sourceName;
    // Fails when the server is disconnected or lists no matching non-monitor source; sourceName is
    // set only on success.
    const std::optional<quint32> device = findCoreAudioDevice(uniqueID, &sourceName);
    if (!device) {
        logRecorder(QStringLiteral("Could not find CoreAudio device for uniqueID: ") + uniqueID);
        logRecorder(QStringLiteral("Falling back to system default input device"));
        // With no known default this returns an empty name, which the capture factory then
        // receives.
        co_return m_deviceBackend.defaultSource().value_or(QString());
    }
    logRecorder(QStringLiteral("Found CoreAudio device ID: ") + QString::number(*device));
    QPointer<AudioRecorder> self(this);
    const platform::SetDefaultOutcome outcome
        = co_await m_deviceBackend.setDefaultSource(sourceName);
    // The recorder is gone: the name is returned without logging through members.
    if (!self) co_return sourceName;
    if (!outcome.ok)
        logRecorder(QStringLiteral("Failed to set input device, error: ") + outcome.error);
    else
        logRecorder(QStringLiteral("Successfully set input device to ") + QString::number(*device));
    // Recorded by name, so the chosen device is what is captured even if the default could
    // not be changed.
    co_return sourceName;
}

std::optional<quint32> AudioRecorder::findCoreAudioDevice(
    const QString& uniqueID, QString* sourceName) const
{
    if (!m_deviceBackend.isConnected()) {
        logRecorder(QStringLiteral("Failed to get devices: ") + m_deviceBackend.lastError());
        return std::nullopt;
    }
    if (const auto source = listedInput(uniqueID)) {
        *sourceName = source->name;
        return source->index;
    }
    logRecorder(QStringLiteral("No matching device found for uniqueID: ") + uniqueID);
    return std::nullopt;
}

std::optional<platform::AudioSourceInfo> AudioRecorder::listedInput(const QString& uniqueID) const
{
    // Matches the id as given or with ':input' removed, e.g. "mic:input" also matches a source
    // named "mic".
    const QString withoutSuffix = QString(uniqueID).remove(QStringLiteral(":input"));
    for (const auto& source : m_deviceBackend.sources()) {
        if (source.name != uniqueID && source.name != withoutSuffix) continue;
        // A monitor only replays an output: not an input device.
        if (source.isMonitor) continue;
        return source;
    }
    return std::nullopt;
}

void AudioRecorder::appendSamples(const QList<float>& samples)
{
    // Once the limit or an input loss is hit, later chunks are dropped, including ones still
    // queued from the stopped capture.
    if (m_limitReached || m_inputLost) return;
    ++m_bufferCallCount;
    m_audioBuffer.append(samples);
    // Duration counts 16000 samples per second: 8000 samples give 0.5 s.
    setRecordingDuration(double(m_audioBuffer.size()) / 16000.0);

    const float chunkLevel = level(samples.constData(), samples.size());
    setCurrentLevel(chunkLevel);
    // The peak of this recording: its first chunk sets it, later ones only raise it.
    setPeakLevel(m_hasChunk ? std::max(m_peakLevel, chunkLevel) : chunkLevel);
    m_hasChunk = true;

    if (m_settings.silenceDetection()) checkSilence(chunkLevel);

    // With a 60 s limit the chunk that brings the buffer to 960000 samples triggers the stop, and
    // that chunk itself is kept.
    if (m_recordingDuration >= m_settings.maxRecordingDuration()) {
        // The limit ends capture at once; the owner stops the recording as the user would.
        m_limitReached = true;
        if (m_capture) m_capture->stop();
        logRecorder(QStringLiteral("Maximum recording duration reached (")
            + number(m_settings.maxRecordingDuration()) + QStringLiteral("s)"));
        // Queued so the owner reacts after this chunk's handling returns; the attempt number lets
        // it ignore a limit from an older recording.
        QMetaObject::invokeMethod(
            this,
            [this, recording = m_startAttempt] {
                if (onMaxDurationReached) onMaxDurationReached(recording);
            },
            Qt::QueuedConnection);
    }
}

void AudioRecorder::checkInputStillPresent()
{
    // Skipped while not recording, after a loss or the limit, with no source name, or while the
    // server is disconnected, because an empty list from a lost connection says nothing about the
    // microphone.
    if (!m_isRecording || m_limitReached || m_inputLost || m_recordingSource.isEmpty()
        || !m_deviceBackend.isConnected())
        return;
    const auto sources = m_deviceBackend.sources();
    // Exact name match: the input counts as present while any listed source carries the recorded
    // name.
    for (const auto& source : sources)
        if (source.name == m_recordingSource) return;
    inputLost(InputLoss::microphone,
        QStringLiteral("Input device disconnected: ") + m_recordingSource
            + QStringLiteral(", capture stopped"));
}

void AudioRecorder::inputLost(InputLoss loss, const QString& logLine)
{
    // Only the first loss acts, so a sourcesChanged check and an interruption for the same loss
    // report it once.
    if (m_inputLost) return;
    // Nothing from another input may join the recording; what came before stays.
    if (m_capture) m_capture->stop();
    m_inputLost = true;
    // The ticker stops here, but the capture object stays in m_capture until stopRecording
    // releases it.
    m_levelUpdateTimer.reset();
    logRecorder(logLine);
    // Queued with the attempt number, like the duration limit, so the owner can ignore a loss from
    // an older recording.
    QMetaObject::invokeMethod(
        this,
        [this, loss, recording = m_startAttempt] {
            if (onInputLost) onInputLost(loss, recording);
        },
        Qt::QueuedConnection);
}

void AudioRecorder::checkSilence(float chunkLevel)
{
    // The threshold is in the same decibels as level(). The first quiet chunk only marks the
    // start; with silenceDuration 2 s, quiet chunks at 0 ms and 2000 ms make the second report
    // silence, and every later quiet chunk calls onSilenceDetected again.
    const float threshold = float(m_settings.silenceThreshold());
    const qint64 now = m_clock.monotonicMs();
    if (chunkLevel < threshold) {
        if (!m_silenceStartMs) {
            m_silenceStartMs = now;
            return;
        }
        if (double(now - *m_silenceStartMs) / 1000.0 >= m_settings.silenceDuration()) {
            setIsSilent(true);
            if (onSilenceDetected) onSilenceDetected(m_startAttempt);
        }
    } else {
        // Any chunk at or above the threshold restarts the silence count.
        m_silenceStartMs.reset();
        setIsSilent(false);
    }
}

void AudioRecorder::startLevelTimer()
{
    m_levelUpdateTimer = m_clock.createTicker(this);
    // Each tick queues the callback, so the owner gets the level from the event loop rather than
    // inside the tick.
    connect(m_levelUpdateTimer.get(), &platform::Ticker::tick, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onAudioLevelUpdate) onAudioLevelUpdate(m_currentLevel);
            },
            Qt::QueuedConnection);
    });
    m_levelUpdateTimer->start(kLevelInterval);
}

void AudioRecorder::stopCapture()
{
    if (!m_capture) return;
    m_capture->stop();
    // Disconnected first so no chunk or interruption from this capture reaches the recorder after
    // the stop.
    disconnect(m_capture.get(), nullptr, this, nullptr);
    // Possibly inside the capture's own signal: let it finish before it goes.
    m_capture.release()->deleteLater();
}

std::optional<QList<float>> AudioRecorder::stopRecording()
{
    if (!m_isRecording) {
        // A stop during a start marks it abandoned: the pending start returns cancelled at its
        // next check, and a new start may replace it at once.
        if (m_starting) m_startAbandoned = true;
        logRecorder(QStringLiteral("Not recording, ignoring stop request"));
        return std::nullopt;
    }
    logRecorder(QStringLiteral("Stopping recording..."));

    m_levelUpdateTimer.reset();
    stopCapture();
    setIsRecording(false);

    // The buffer is handed out and emptied in one step, so a discarded short recording leaves
    // nothing behind.
    QList<float> samples = std::exchange(m_audioBuffer, QList<float>());
    const double duration = double(samples.size()) / 16000.0;
    logRecorder(QStringLiteral("Captured %1 samples, duration: %2 seconds")
                    .arg(samples.size())
                    .arg(QString::asprintf("%.2f", duration)));

    const double minimum = m_settings.minRecordingDuration();
    // With a 0.5 s minimum, 8000 samples are kept and 7999 are discarded.
    if (duration >= minimum) return samples;
    logRecorder(QStringLiteral("Recording too short (") + number(duration) + QStringLiteral("s < ")
        + number(minimum) + QStringLiteral("s), discarding"));
    return std::nullopt;
}

std::optional<QUrl> AudioRecorder::saveAudioFile(const QList<float>& samples, QString* error)
{
    // Encoded for the file system so both the std::filesystem call and chmod get the same bytes.
    const QByteArray folder = QFile::encodeName(m_recordingsFolder);
    std::error_code created;
    std::filesystem::create_directories(folder.toStdString(), created);
    // The error_code overload reports failure here instead of throwing.
    if (created) {
        const QString reason = QString::fromLocal8Bit(created.message());
        logRecorder(QStringLiteral("Failed to create recordings directory: ") + reason);
        if (error) *error = reason;
        return std::nullopt;
    }
    // The recordings are the user's voice: no other local user may list or play them, also
    // in a folder an older version created with the default mode.
    if (::chmod(folder.constData(), 0700) != 0)
        logRecorder(QStringLiteral("Could not make the recordings directory private: ")
            + QString::fromLocal8Bit(std::strerror(errno)));
    const QString baseName = recordingBaseName(m_clock.now());
    // An empty buffer returns no URL and leaves *error untouched, so callers cannot tell it from a
    // write failure by the error text alone.
    if (samples.isEmpty()) return std::nullopt;

    QString writeError;
    // WavWriter chooses the final file from the folder and base name and reports the path it
    // wrote.
    const auto path = WavWriter::writeNew(m_recordingsFolder, baseName, samples, &writeError);
    if (!path) {
        logRecorder(QStringLiteral("Failed to save audio file: ") + writeError);
        if (error) *error = writeError;
        return std::nullopt;
    }
    return QUrl::fromLocalFile(*path);
}

void AudioRecorder::log(const QString& message)
{
    // Debug-file copy plus the shared log, both with the same message text.
    platform::appendDebugLine(platform::DebugFile::audio, message);
    platform::logBoth(QStringLiteral("[AudioRecorder] ") + message);
}

// These setters store the value and emit on every call, also when it is unchanged.
void AudioRecorder::setIsRecording(bool value)
{
    m_isRecording = value;
    emit isRecordingChanged(value);
}

void AudioRecorder::setCurrentLevel(float value)
{
    m_currentLevel = value;
    emit currentLevelChanged(value);
}

void AudioRecorder::setPeakLevel(float value)
{
    m_peakLevel = value;
    emit peakLevelChanged(value);
}

void AudioRecorder::setRecordingDuration(double value)
{
    m_recordingDuration = value;
    emit recordingDurationChanged(value);
}

void AudioRecorder::setIsSilent(bool value)
{
    m_isSilent = value;
    emit isSilentChanged(value);
}

void AudioRecorder::setLastDiagnosticIssue(const std::optional<AudioDiagnosticIssue>& value)
{
    m_lastDiagnosticIssue = value;
    emit lastDiagnosticIssueChanged(value);
}
