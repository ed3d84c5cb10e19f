/*
 * Maps a setting's numeric range onto an integer QSlider and back again. The constructor fixes the
 * number of positions: the span divided by the step and rounded, or 1000 for a continuous range.
 * valueAt and positionOf convert between a position and a value using the same step. Only the
 * slider's valueChanged calls the caller's write function. showValue moves the slider with its
 * signals blocked, so showing a stored value never writes it back.
 */
#include "ui/pages/sound/SettingSliderRow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"

namespace {
// Positions of a continuous slider: finer than a pixel on any card width.
constexpr int kContinuousPositions = 1000;
} // namespace

SettingSliderRow::SettingSliderRow(const QString& title, Range range,
    std::function<QString(double)> valueText, std::function<void(double)> write, QWidget* parent)
    : QWidget(parent)
    , m_range(range)
    , m_positions(range.step > 0 ? int(std::lround((range.maximum - range.minimum) / range.step))
                                 : kContinuousPositions)
    , m_valueText(std::move(valueText))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* labelLine = new QHBoxLayout;
    labelLine->addWidget(new StyledLabel(title, TextStyle::body, NamedColor::primary, this));
    labelLine->addStretch(1);
    m_value = new StyledLabel(QString(), TextStyle::body, NamedColor::secondary, this);
    m_value->setObjectName(QStringLiteral("valueText"));
    labelLine->addWidget(m_value);
    column->addLayout(labelLine);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, m_positions);
    m_slider->setSingleStep(1);
    // A page step is a tenth of the positions, but at least 1. With 8 positions it is 1; with 1000
    // it is 100.
    m_slider->setPageStep(std::max(1, m_positions / 10));
    column->addWidget(m_slider);
    connect(m_slider, &QSlider::valueChanged, this,
        [this, write = std::move(write)](int position) { write(valueAt(position)); });
}

void SettingSliderRow::setCaption(const QString& caption)
{
    // The caption label is created on the first call and added below the slider; later calls only
    // replace its text.
    if (!m_caption) {
        m_caption = new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, this);
        m_caption->setMaximumLines(2);
        layout()->addWidget(m_caption);
    }
    m_caption->setText(caption);
}

void SettingSliderRow::showValue(double value)
{
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(positionOf(value));
    m_value->setText(m_valueText(value));
}

double SettingSliderRow::valueAt(int position) const
{
    // A continuous range uses the span divided by 1000 as its step, so a volume from 0 to 1 moves
    // by 0.001 per position.
    const double step
        = m_range.step > 0 ? m_range.step : (m_range.maximum - m_range.minimum) / m_positions;
    const double value = m_range.minimum + position * step;
    if (m_range.step <= 0) return std::clamp(value, m_range.minimum, m_range.maximum);
    // 0.1 + 2 × 0.1 is 0.30000000000000004: keep the step's own decimals.
    return std::clamp(std::round(value * 1e6) / 1e6, m_range.minimum, m_range.maximum);
}

int SettingSliderRow::positionOf(double value) const
{
    // Infinities go to the matching end. NaN fails value > 0, so it goes to position 0.
    if (!std::isfinite(value)) return value > 0 ? m_positions : 0;
    const double step
        = m_range.step > 0 ? m_range.step : (m_range.maximum - m_range.minimum) / m_positions;
    // Example: -42 with a minimum of -60 and a step of 5 gives 18 / 5 = 3.6, which rounds to
    // position 4, which shows -40.
    const double position = std::round((value - m_range.minimum) / step);
    return int(std::clamp(position, 0.0, double(m_positions)));
}

long long SettingSliderRow::wholeNumber(double value)
{
    if (std::isnan(value)) return 0;
    // The limit sits just below the largest long long value, so the truncated double always fits
    // the cast. NaN returns 0 before the clamp.
    constexpr double kLimit = 9.2e18;
    return static_cast<long long>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}
