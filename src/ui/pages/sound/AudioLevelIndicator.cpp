/*
 * Draws a dB level as a rounded bar. paintEvent lays a faint track first, then covers the share
 * that fillFraction gives in the colour that fillColor picks; setLevel stores a new level and
 * repaints.
 */
#include "ui/pages/sound/AudioLevelIndicator.h"

#include <algorithm>

#include <QPainter>

AudioLevelIndicator::AudioLevelIndicator(float level, QWidget* parent)
    : QWidget(parent)
    , m_level(level)
{
    setObjectName(QStringLiteral("audioLevelIndicator"));
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AudioLevelIndicator::setLevel(float level)
{
    m_level = level;
    update();
}

float AudioLevelIndicator::fillFraction(float level)
{
    // -60 dB maps to 0 and 0 dB to 1, in a straight line. For example, -30 dB gives 0.5, -75 gives
    // -0.25 and is held at 0, and +6 gives 1.1 and is held at 1.
    const float fraction = (level + 60.0f) / 60.0f;
    // Not above 0 covers NaN too.
    if (!(fraction > 0.0f)) return 0.0f;
    return std::min(fraction, 1.0f);
}

QColor AudioLevelIndicator::fillColor(float level, const QPalette& palette)
{
    // The bounds are strict: exactly -30 dB is yellow and exactly -45 dB is red.
    if (level > -30.0f) return Theme::color(NamedColor::green, palette);
    // The kit has no yellow; this is the system yellow in its light and dark forms.
    if (level > -45.0f) return Theme::isDark(palette) ? QColor(255, 214, 10) : QColor(255, 204, 0);
    return Theme::color(NamedColor::red, palette);
}

void AudioLevelIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF bar(0, 0, width(), height());
    painter.setBrush(Theme::withOpacity(Theme::color(NamedColor::secondary, palette()), 0.2));
    painter.drawRoundedRect(bar, 3, 3);
    const double filled = double(fillFraction(m_level)) * bar.width();
    // An empty fill draws nothing over the track.
    if (filled <= 0) return;
    painter.setBrush(fillColor(m_level, palette()));
    painter.drawRoundedRect(QRectF(0, 0, filled, bar.height()), 3, 3);
}
