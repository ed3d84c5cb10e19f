#include "history/AudioPlayerManager.h"

#include <algorithm>

#include <QAudioFormat>
#include <QAudioSink>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QScopeGuard>

#include <sndfile.h>

#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

// A recording longer than this is not one of ours (the recorder stops long before).
constexpr sf_count_t kMaxSamples = sf_count_t(48000) * 2 * 60 * 60 * 4;
// How long past the sink's buffer the end may take to come before the file counts as played.
constexpr qint64 kDrainGraceMs = 1000;
// The sink counts whole microseconds: the file's length, rounded down.
constexpr double kEndToleranceSeconds = 1e-3;

struct Decoded
{
    QByteArray samples; // interleaved 32-bit floats
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
};

QString playbackError(const char* text)
{
    QString error = QString::fromUtf8(text).trimmed();
    while (error.endsWith(u'.'))
        error.chop(1);
    return error;
}

std::optional<Decoded> readWav(const QString& path, QString* error)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        *error = playbackError(sf_strerror(nullptr));
        return std::nullopt;
    }
    const auto close = qScopeGuard([file] { sf_close(file); });
    if (info.samplerate <= 0 || info.channels <= 0 || info.frames < 0
        || info.frames > kMaxSamples / info.channels) {
        *error = QStringLiteral("The file is not a playable recording");
        return std::nullopt;
    }
    Decoded decoded;
    decoded.sampleRate = info.samplerate;
    decoded.channels = info.channels;
    decoded.samples.resize(qsizetype(info.frames * info.channels * sizeof(float)));
    const sf_count_t read
        = sf_readf_float(file, reinterpret_cast<float*>(decoded.samples.data()), info.frames);
    if (read < 0 || (read == 0 && info.frames > 0)) {
        *error = playbackError(sf_strerror(file));
        return std::nullopt;
    }
    decoded.samples.resize(qsizetype(read * info.channels * sizeof(float)));
    decoded.seconds = double(read) / info.samplerate;
    return decoded;
}

} // namespace

AudioPlayerManager::AudioPlayerManager(
    platform::Clock& clock, const QString& recordingsFolder, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_recordingsFolder(recordingsFolder)
{ }

AudioPlayerManager::~AudioPlayerManager()
{
    stop();
}

std::optional<QString> AudioPlayerManager::refuseOutside(
    const QUrl& url, const QString& recordingsFolder)
{
    if (!url.isLocalFile())
        return QStringLiteral("Only local recordings can be played: %1").arg(url.toString());
    // Links are resolved first: a link inside the folder to a file elsewhere stays outside.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (file.isEmpty())
        return QStringLiteral("The file \"%1\" doesn't exist").arg(url.toLocalFile());
    const QString folder = QFileInfo(recordingsFolder).canonicalFilePath();
    if (folder.isEmpty() || !file.startsWith(folder + u'/'))
        return QStringLiteral("The file \"%1\" is not in the recordings folder")
            .arg(url.toLocalFile());
    return std::nullopt;
}

void AudioPlayerManager::play(const QUrl& url)
{
    stop();
    if (const auto refusal = refuseOutside(url, m_recordingsFolder)) {
        failed(*refusal);
        return;
    }
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    QString error;
    auto decoded = readWav(path, &error);
    if (!decoded) {
        failed(error);
        return;
    }

    QAudioFormat format;
    format.setSampleRate(decoded->sampleRate);
    format.setChannelCount(decoded->channels);
    format.setSampleFormat(QAudioFormat::Float);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        failed(QStringLiteral("No audio output device is available"));
        return;
    }
    m_samples = std::move(decoded->samples);
    m_duration = decoded->seconds;
    m_buffer.setData(m_samples);
    m_buffer.open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(device, format);
    ++m_generation;
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (!m_sink) return;
        if (state == QAudio::IdleState && m_buffer.atEnd()) {
            // Everything is handed to the sound server, which still has its buffer to play:
            // stopping now would cut the end off. The progress ticks finish the file once the
            // server has played it.
            if (!m_drainDeadlineMs) {
                const double buffered = double(m_sink->bufferSize())
                    / std::max(1, m_sink->format().bytesForDuration(1'000'000)) * 1000.0;
                m_drainDeadlineMs = m_clock.monotonicMs() + qint64(buffered) + kDrainGraceMs;
            }
        } else if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError
            && m_isPlaying) {
            QMetaObject::invokeMethod(
                this, [this] { failed(QStringLiteral("The audio output stopped")); },
                Qt::QueuedConnection);
        }
    });
    m_sink->start(&m_buffer);
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
        failed(QStringLiteral("The audio output could not be opened"));
        return;
    }

    setIsPlaying(true);
    m_timer = m_clock.createTicker(this);
    connect(m_timer.get(), &platform::Ticker::tick, this, &AudioPlayerManager::updateProgress);
    m_timer->start(progressInterval);
}

void AudioPlayerManager::stop()
{
    if (m_timer) {
        m_timer->stop();
        m_timer.reset();
    }
    if (m_sink) {
        auto sink = std::move(m_sink);
        sink->disconnect(this);
        sink->stop();
    }
    m_buffer.close();
    m_drainDeadlineMs.reset();
    m_finishing = false;
    m_samples.clear();
    m_duration = 0;
    setIsPlaying(false);
    setCurrentTime(0);
    setProgress(0);
}

void AudioPlayerManager::updateProgress()
{
    if (!m_sink) return;
    const double played = std::min(double(m_sink->processedUSecs()) / 1e6, m_duration);
    setCurrentTime(played);
    setProgress(m_duration > 0 ? played / m_duration : 0);
    // The sink's clock runs until the server has played the last sample; a server that stops
    // reporting its timing still ends the file once its buffer must have run out.
    if (m_drainDeadlineMs && !m_finishing
        && (played >= m_duration - kEndToleranceSeconds
            || m_clock.monotonicMs() >= *m_drainDeadlineMs)) {
        // Stopping deletes the ticker whose signal runs this: finish on the next turn, unless
        // another file has started meanwhile.
        m_finishing = true;
        QMetaObject::invokeMethod(
            this, [this, generation = m_generation] { finishPlayback(generation); },
            Qt::QueuedConnection);
    }
}

void AudioPlayerManager::finishPlayback(quint64 generation)
{
    if (!m_sink || generation != m_generation) return;
    setCurrentTime(m_duration);
    setProgress(1);
    stop();
}

void AudioPlayerManager::failed(const QString& reason)
{
    stop();
    platform::logOut(QStringLiteral("[AudioPlayerManager] Failed to play audio: ") + reason);
}

void AudioPlayerManager::setIsPlaying(bool playing)
{
    if (m_isPlaying == playing) return;
    m_isPlaying = playing;
    emit isPlayingChanged(playing);
}

void AudioPlayerManager::setCurrentTime(double seconds)
{
    if (m_currentTime == seconds) return;
    m_currentTime = seconds;
    emit currentTimeChanged(seconds);
}

void AudioPlayerManager::setProgress(double progress)
{
    if (m_progress == progress) return;
    m_progress = progress;
    emit progressChanged(progress);
}
