#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QUrl>

namespace platform {
class Clock;
class PulsePlayback;
class Ticker;
} // namespace platform

// Plays one saved recording from its beginning and publishes how far it got. Only files
// inside the recordings folder are played; a file that cannot be played leaves the player
// stopped with one log line.
class AudioPlayerManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
public:
    static constexpr std::chrono::milliseconds progressInterval { 50 };

    AudioPlayerManager(
        platform::Clock& clock, const QString& recordingsFolder, QObject* parent = nullptr);
    ~AudioPlayerManager() override;

    bool isPlaying() const { return m_isPlaying; }
    double currentTime() const { return m_currentTime; }
    double progress() const { return m_progress; }
    // Seconds of the file that plays; 0 while stopped.
    double duration() const { return m_duration; }

    // Stops whatever plays, then plays the file from its beginning.
    void play(const QUrl& url);
    // Harmless while stopped.
    void stop();

    // The reason a file cannot be played, or none when it lies inside `recordingsFolder`.
    static std::optional<QString> refuseOutside(const QUrl& url, const QString& recordingsFolder);

signals:
    void isPlayingChanged(bool playing);
    void currentTimeChanged(double seconds);
    void progressChanged(double progress);

private:
    void updateProgress();
    void finishPlayback(quint64 generation);
    void failed(const QString& reason);
    void setIsPlaying(bool playing);
    void setCurrentTime(double seconds);
    void setProgress(double progress);

    platform::Clock& m_clock;
    QString m_recordingsFolder;
    // A playback of its own per file: a sound server that restarted plays the next one.
    std::unique_ptr<platform::PulsePlayback> m_playback;
    std::unique_ptr<platform::Ticker> m_timer;
    bool m_isPlaying = false;
    double m_currentTime = 0;
    double m_progress = 0;
    double m_duration = 0;
    // Counts started files, so that the end of an older one never stops a newer one.
    quint64 m_generation = 0;
};
