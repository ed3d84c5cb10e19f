/*
 * Maps a slider's integer positions onto a decimal scale counted in tenths: position 0 is the
 * lower bound, and each position adds one step. When the user moves the slider, the value text
 * updates and valueChosen is emitted. setValue blocks the slider's signals, so showing a stored
 * value never emits. wholeText and tenthsText format values for the text column.
 */
#include "ui/settings/SettingsSlider.h"

#include <cmath>
#include <limits>

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// Every bound and step is a whole number of tenths; counting in tenths keeps 0.3 from
// becoming 0.30000000000000004.
qint64 tenths(double value)
{
    return qint64(std::llround(value * 10));
}

} // namespace

SettingsSlider::SettingsSlider(const QString& label, Scale scale, QWidget* parent)
    : QWidget(parent)
    , m_scale(std::move(scale))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_valueText(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(label, this));
    // For example, lower 0.5, upper 3.0 and step 0.5 give (30 - 5) / 5 = 5 stops, so positions run
    // from 0 to 5; the step must round to at least one tenth.
    const qint64 stops = (tenths(m_scale.upper) - tenths(m_scale.lower)) / tenths(m_scale.step);
    m_slider->setRange(0, int(stops));
    // A page step of 1 makes Page Up and Page Down move by one stop.
    m_slider->setPageStep(1);
    row->addWidget(m_slider, 1);
    m_valueText->setFixedWidth(50);
    m_valueText->setAlignment(Qt::AlignCenter);
    row->addWidget(m_valueText);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        const double value = valueAt(position);
        m_valueText->setText(m_scale.text(value));
        emit valueChosen(value);
    });
}

double SettingsSlider::valueAt(int position) const
{
    // For example, position 3 with lower 0.5 and step 0.5 gives (5 + 3 × 5) / 10 = 2.0.
    return double(tenths(m_scale.lower) + qint64(position) * tenths(m_scale.step)) / 10.0;
}

void SettingsSlider::setValue(double value)
{
    const QSignalBlocker block(m_slider);
    // An out-of-range value is clamped to the bounds, and a NaN or infinite value puts the slider
    // at the lower bound.
    const double clamped
        = std::isfinite(value) ? qBound(m_scale.lower, value, m_scale.upper) : m_scale.lower;
    // Rounds to the nearest stop: 1.3 on 0.5 to 3.0 by 0.5 gives 0.8 / 0.5 = 1.6, which becomes
    // position 2 (1.5), while the text still reads 1.3.
    m_slider->setValue(int(std::llround((clamped - m_scale.lower) / m_scale.step)));
    m_valueText->setText(m_scale.text(value));
}

QString SettingsSlider::valueText() const
{
    return m_valueText->text();
}

QString wholeText(double value, const QString& suffix)
{
    // Clamped before the conversion: a stored value out of range must not be undefined.
    constexpr double limit = double(std::numeric_limits<int>::max());
    // Truncates toward zero, so -40.7 becomes -40, and NaN or infinity becomes 0.
    const double bounded = std::isfinite(value) ? qBound(-limit, std::trunc(value), limit) : 0;
    return QString::asprintf("%lld", (long long)bounded) + suffix;
}

QString tenthsText(double value, const QString& suffix)
{
    // Rounds to one decimal, so 1.96 becomes "2.0".
    return QString::asprintf("%.1f", value) + suffix;
}
