/*
 * A segmented control for choosing a stats period. It holds four Segment buttons, one for each
 * entry of kPeriods, in an exclusive QButtonGroup whose ids are the periods cast to int. The
 * picker paints the shared track, and each segment paints its own fill and text. A click emits
 * periodChanged only when it picks a period different from m_period. setPeriod changes m_period
 * and the checked segment without emitting.
 */
#include "ui/pages/stats/PeriodPicker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include "ui/kit/KitPalette.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"

namespace {

// The order of this array is the left-to-right order of the segments.
constexpr StatsPeriod kPeriods[]
    = { StatsPeriod::today, StatsPeriod::week, StatsPeriod::month, StatsPeriod::allTime };

// A segment: the selected one is filled, the others are flat on the control's track.
class Segment : public QPushButton
{
public:
    Segment(const QString& text, QWidget* parent)
        : QPushButton(text, parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(textStyleFont(TextStyle::callout));
        setMinimumHeight(26);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette base = kitBasePalette(parentWidget());
        if (isChecked()) {
            painter.setPen(Theme::withOpacity(Theme::color(NamedColor::secondary, base), 0.25));
            painter.setBrush(Theme::color(NamedColor::controlBackground, base));
            // Only the checked segment gets a filled, outlined rounded rectangle, inset 1.5 with a
            // radius of 5. The others draw text only, directly on the picker's track.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
        }
        QFont font = this->font();
        if (isChecked()) font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(Theme::color(NamedColor::primary, base));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

PeriodPicker::PeriodPicker(QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("periodPicker"));
    setAccessibleName(tr("Period"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    m_group->setExclusive(true);
    for (const StatsPeriod period : kPeriods) {
        auto* segment = new Segment(rawValue(period), this);
        // Using int(period) as the id lets setPeriod and segment() find a button with
        // button(int(period)).
        m_group->addButton(segment, int(period));
        row->addWidget(segment);
    }
    // Checks the segment for m_period's starting value, so one segment is checked from the start.
    setPeriod(m_period);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        const auto period = StatsPeriod(id);
        // Clicking the segment that is already checked leaves it checked in the exclusive group
        // and emits nothing.
        if (period == m_period) return;
        m_period = period;
        emit periodChanged(period);
    });
}

void PeriodPicker::setPeriod(StatsPeriod period)
{
    m_period = period;
    // The period must be one of kPeriods, because button() returns null for an id that was never
    // added.
    m_group->button(int(period))->setChecked(true);
}

QAbstractButton* PeriodPicker::segment(StatsPeriod period) const
{
    return m_group->button(int(period));
}

void PeriodPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        Theme::withOpacity(Theme::color(NamedColor::secondary, kitBasePalette(this)), 0.15));
    // The track fills the whole widget with a radius of 7. The 2-pixel layout margins keep the
    // segments' radius-5 fills inside it.
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
}
