#pragma once

#include <optional>

#include <QList>
#include <QRectF>
#include <QUrl>
#include <QWidget>

class AudioPlayerManager;
class QToolButton;
class StyledLabel;

namespace platform {
class Clock;
}

// A play/stop button, a decorative bar waveform that fills in the accent colour as the
// recording plays, and the time. The bars come from the duration alone; no audio is read
// for them. Owns its player: hiding or destroying the control stops the sound.
class WaveformPreview : public QWidget
{
    Q_OBJECT
public:
    WaveformPreview(double duration, const std::optional<QUrl>& audioFileURL,
        platform::Clock& clock, const QString& recordingsFolder, QWidget* parent = nullptr);
    ~WaveformPreview() override;

    AudioPlayerManager& player() const { return *m_player; }
    QToolButton* playButton() const { return m_button; }
    StyledLabel* timeLabel() const { return m_time; }

    void togglePlayback();

    // The bars of a canvas `width` × `height`: 2 wide, 1 apart, vertically centred.
    static QList<QRectF> bars(double width, double height, double duration);
    // Bar `index` of `count` shows as played.
    static bool isPlayed(int index, int count, bool playing, double progress);
    // "M:SS"; minutes are neither padded nor capped.
    static QString formatTime(double seconds);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    class Canvas;
    void refresh();

    double m_duration;
    std::optional<QUrl> m_url;
    AudioPlayerManager* m_player;
    QToolButton* m_button;
    Canvas* m_canvas;
    StyledLabel* m_time;
};
