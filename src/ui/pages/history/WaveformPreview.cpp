/*
 * Builds the waveform preview row: a fixed-width play/stop button, a stretching canvas of bars and
 * a right-aligned time label, all driven by an AudioPlayerManager that the widget creates as its
 * own child. Every player signal (playing state, current time, progress) goes to refresh, which
 * swaps the button symbol, rewrites the time and repaints the canvas. The canvas calls the static
 * bars and isPlayed helpers on each paint, so bar geometry and the played portion are never
 * cached. Playback is stopped when the control is hidden and again in the destructor.
 */
#include "ui/pages/history/WaveformPreview.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "history/AudioPlayerManager.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"

// Keeps no state but the owner pointer; on each paint it reads the owner's private duration and
// player directly.
class WaveformPreview::Canvas : public QWidget
{
public:
    explicit Canvas(WaveformPreview* owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("waveformCanvas"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Recomputed on every paint from size and duration alone; for example, a 300-pixel-wide
        // canvas gives 100 bars.
        const auto list = bars(width(), height(), m_owner->m_duration);
        const auto& player = *m_owner->m_player;
        const QColor played = Theme::color(NamedColor::accent, palette());
        const QColor rest = Theme::withOpacity(Theme::color(NamedColor::secondary, palette()), 0.5);
        for (int i = 0; i < list.size(); ++i) {
            QPainterPath bar;
            bar.addRoundedRect(list[i], 1, 1);
            // With 100 bars and progress 0.25, bars 0 to 24 take the accent colour; when not
            // playing, every bar uses the faded secondary colour.
            painter.fillPath(bar,
                isPlayed(i, int(list.size()), player.isPlaying(), player.progress()) ? played
                                                                                     : rest);
        }
    }

private:
    WaveformPreview* m_owner;
};

WaveformPreview::WaveformPreview(double duration, const std::optional<QUrl>& audioFileURL,
    platform::Clock& clock, const QString& recordingsFolder, QWidget* parent)
    : QWidget(parent)
    , m_duration(duration)
    , m_url(audioFileURL)
    , m_player(new AudioPlayerManager(clock, recordingsFolder, this))
    , m_button(new QToolButton(this))
    , m_canvas(new Canvas(this))
    , m_time(new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, this))
{
    setObjectName(QStringLiteral("waveformPreview"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    m_button->setObjectName(QStringLiteral("playButton"));
    m_button->setAutoRaise(true);
    m_button->setFixedWidth(24);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // With no URL the button stays disabled for good, and refresh also tints its icon in the faded
    // secondary colour.
    m_button->setEnabled(m_url.has_value());
    m_button->setToolTip(
        m_url ? QStringLiteral("Play recording") : QStringLiteral("No audio file available"));
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_button);
    row->addWidget(m_canvas, 1);
    m_time->setObjectName(QStringLiteral("playbackTime"));
    m_time->setFixedWidth(40);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_time);

    connect(m_button, &QToolButton::clicked, this, &WaveformPreview::togglePlayback);
    connect(m_player, &AudioPlayerManager::isPlayingChanged, this, &WaveformPreview::refresh);
    connect(m_player, &AudioPlayerManager::currentTimeChanged, this, &WaveformPreview::refresh);
    connect(m_player, &AudioPlayerManager::progressChanged, this, &WaveformPreview::refresh);
    // Called once here so the icon and the duration show before the player emits anything.
    refresh();
}

WaveformPreview::~WaveformPreview()
{
    // Stops the player before its child objects go, so sound never outlives the control.
    m_player->stop();
}

void WaveformPreview::togglePlayback()
{
    // The button is disabled without a URL, but this method is public, so it still checks the URL
    // before playing.
    if (m_player->isPlaying())
        m_player->stop();
    else if (m_url)
        m_player->play(*m_url);
}

QList<QRectF> WaveformPreview::bars(double width, double height, double duration)
{
    QList<QRectF> list;
    // One bar per 3 pixels (2 wide plus a 1-pixel gap), truncated and capped at 100000; a zero or
    // negative width gives no bars. For example, width 100 gives 33 bars.
    const int count = width > 0 ? int(std::min(width / 3.0, 100000.0)) : 0;
    const double maxHeight = 0.8 * height;
    for (int i = 0; i < count; ++i) {
        // t advances 0.1 per bar and starts at the duration, so recordings of different lengths
        // get different shapes, while one recording always draws the same shape.
        const double t = 0.1 * i + duration;
        // Each sine is at most 1 in size, so a lies between -0.6 and 1.0; its absolute value
        // therefore never exceeds 1, and no bar is taller than 80% of the canvas.
        const double a = 0.5 * std::sin(3 * t) + 0.3 * std::sin(7 * t) + 0.2;
        const double barHeight = std::abs(a) * maxHeight;
        list.append(QRectF(3.0 * i, (height - barHeight) * 0.5, 2, barHeight));
    }
    return list;
}

bool WaveformPreview::isPlayed(int index, int count, bool playing, double progress)
{
    // count > 0 avoids dividing by zero, and the strict comparison means a progress of 0 marks no
    // bar as played.
    return playing && count > 0 && progress > double(index) / count;
}

QString WaveformPreview::formatTime(double seconds)
{
    qint64 whole = 0;
    // Non-finite input shows 0:00; truncating and clamping first keeps the cast inside qint64. For
    // example, 125.9 becomes 125, which prints "2:05".
    if (std::isfinite(seconds)) whole = qint64(std::clamp(std::trunc(seconds), -9.2e18, 9.2e18));
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

void WaveformPreview::hideEvent(QHideEvent* event)
{
    // Stops playback whenever the control leaves the screen, not only when it is destroyed.
    m_player->stop();
    QWidget::hideEvent(event);
}

void WaveformPreview::refresh()
{
    const bool playing = m_player->isPlaying();
    // The tint depends only on whether a URL exists, not on the playing state.
    const QColor tint = m_url
        ? Theme::color(NamedColor::accent, palette())
        : Theme::withOpacity(Theme::color(NamedColor::secondary, palette()), 0.5);
    const int size = symbolPixels(10);
    m_button->setIcon(QIcon(ui::symbolPixmap(
        playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"), size, tint)));
    m_button->setIconSize(QSize(size, size));
    // While playing, shows elapsed time in accent; otherwise shows the total duration in
    // secondary.
    m_time->setText(formatTime(playing ? m_player->currentTime() : m_duration));
    m_time->setColor(playing ? NamedColor::accent : NamedColor::secondary);
    // The repaint picks up the new progress for the played colouring.
    m_canvas->update();
}
