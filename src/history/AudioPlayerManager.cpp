/*
 * Plays a recording from the recordings folder. refuseOutside resolves links and accepts only
 * files inside that folder; readWav then decodes the whole file with libsndfile into interleaved
 * floats, which a PulsePlayback sounds. While it plays, a ticker polls the played seconds into
 * currentTime and progress. Each play raises a generation number, so a finished or failed signal
 * from an earlier playback is ignored. stop is the one reset path: play calls it first, and so do
 * the end of playback, every failure and the destructor.
 */
#include "history/AudioPlayerManager.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sndfile.h>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/PulsePlayback.h"

namespace {

// A recording longer than this is not one of ours (the recorder stops long before).
constexpr sf_count_t kMaxSamples = sf_count_t(48000) * 2 * 60 * 60 * 4;

// A whole recording held in memory; seconds is the count of frames read divided by the sample
// rate.
struct Decoded
{
    QByteArray samples; // interleaved 32-bit floats
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
};

// Trims the library's message and drops any trailing periods, so "Unsupported format." is logged
// as "Unsupported format".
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
    // Frames are compared with kMaxSamples divided by the channel count, so the product frames ×
    // channels in the resize below never exceeds kMaxSamples.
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
    // A short read is accepted. Only an error, or no frames at all from a file that claims some,
    // fails.
    if (read < 0 || (read == 0 && info.frames > 0)) {
        *error = playbackError(sf_strerror(file));
        return std::nullopt;
    }
    // Shrinks the buffer to the frames actually read, so the samples and seconds describe the same
    // length.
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
    // The appended '/' keeps a sibling such as "recordings-old" from passing as inside
    // "recordings"; the folder itself is refused as well.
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
    // The resolved path is opened, the same one refuseOutside checked, not the link named in the
    // URL.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    QString error;
    auto decoded = readWav(path, &error);
    if (!decoded) {
        failed(error);
        return;
    }

    m_duration = decoded->seconds;
    m_playback = std::make_unique<platform::PulsePlayback>(
        std::move(decoded->samples), decoded->sampleRate, decoded->channels);
    const quint64 generation = ++m_generation;
    // The playback's end arrives as a posted event; one of an older file never ends a newer.
    connect(m_playback.get(), &platform::PulsePlayback::finished, this,
        [this, generation] { finishPlayback(generation); });
    connect(m_playback.get(), &platform::PulsePlayback::failed, this,
        [this, generation](const QString& reason) {
            // After stop, m_playback is empty, so a failure signal already on its way is dropped.
            if (generation == m_generation && m_playback) failed(reason);
        });
    // failed calls stop, which silences the playback and schedules its deletion.
    if (!m_playback->start()) {
        failed(QStringLiteral("The audio output could not be opened"));
        return;
    }

    setIsPlaying(true);
    // The ticker is created only once output has started; before that, stop finds no timer to
    // halt.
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
    if (m_playback) {
        auto playback = std::move(m_playback);
        playback->disconnect(this);
        // Silent at once; the object goes after the signal that may have called this.
        playback->stop();
        playback.release()->deleteLater();
    }
    m_duration = 0;
    setIsPlaying(false);
    setCurrentTime(0);
    setProgress(0);
}

void AudioPlayerManager::updateProgress()
{
    if (!m_playback) return;
    // The played time is clamped to the decoded length, so progress never exceeds 1. With a zero
    // duration, progress stays 0.
    const double played = std::min(m_playback->playedSeconds(), m_duration);
    setCurrentTime(played);
    setProgress(m_duration > 0 ? played / m_duration : 0);
}

void AudioPlayerManager::finishPlayback(quint64 generation)
{
    // Only the playback of the current generation may end playing. A late end from a replaced file
    // leaves the new one alone.
    if (!m_playback || generation != m_generation) return;
    // The playback ends only once the output has sounded its last sample, so its stream
    // closes with the rest: nothing of it plays on behind a new one.
    setCurrentTime(m_duration);
    setProgress(1);
    stop();
}

void AudioPlayerManager::failed(const QString& reason)
{
    stop();
    platform::logOut(QStringLiteral("[AudioPlayerManager] Failed to play audio: ") + reason);
}

// Each setter emits only on a real change, so the repeated resets in stop stay quiet once the
// values are already zero.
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
