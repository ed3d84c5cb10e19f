/*
 * Builds one activity-feed row and refills it in place. The constructor lays out a coloured dot, a
 * description over an address, and a relative date; setActivity pushes a new entry's colour, texts
 * and timestamp into those same widgets. The colour chosen by colorOf is kept in m_dot as well as
 * in the Dot widget, so dotColor reads back what is painted.
 */
#include "ui/pages/admin/ActivityRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/KitPalette.h"
#include "ui/kit/RelativeDateLabel.h"
#include "ui/kit/StyledLabel.h"

namespace {

// Paints a filled circle in a named theme colour, looked up against the palette each time it
// paints.
class Dot : public QWidget
{
public:
    Dot(NamedColor colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
    {
        // Fixed at 8 by 8, so the ellipse drawn over rect() is a circle of that size.
        setFixedSize(8, 8);
    }
    void setColour(NamedColor colour)
    {
        m_colour = colour;
        // The colour is read only in paintEvent, so a repaint has to be requested.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(m_colour, kitBasePalette(this)));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    NamedColor m_colour;
};

} // namespace

ActivityRow::ActivityRow(const UserActivity& activity, platform::Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_dot(colorOf(activity.type))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    m_dotWidget = new Dot(m_dot, this);
    row->addWidget(m_dotWidget);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_description
        = new StyledLabel(activity.description, TextStyle::subheadline, NamedColor::primary, this);
    m_email = new StyledLabel(activity.userEmail, TextStyle::caption, NamedColor::secondary, this);
    texts->addWidget(m_description);
    texts->addWidget(m_email);
    row->addLayout(texts);
    row->addStretch(1);
    m_when = new RelativeDateLabel(clock, activity.timestamp, this);
    row->addWidget(m_when);
}

void ActivityRow::setActivity(const UserActivity& activity)
{
    m_dot = colorOf(activity.type);
    // The cast holds because m_dotWidget is the Dot created in the constructor.
    static_cast<Dot*>(m_dotWidget)->setColour(m_dot);
    m_description->setText(activity.description);
    m_email->setText(activity.userEmail);
    m_when->setDate(activity.timestamp);
}

NamedColor ActivityRow::colorOf(UserActivity::ActivityType type)
{
    switch (type) {
    case UserActivity::ActivityType::transcription:
        return NamedColor::teal;
    case UserActivity::ActivityType::login:
        return NamedColor::blue;
    case UserActivity::ActivityType::signup:
        return NamedColor::green;
    }
    // Reached only for a value outside the three listed kinds, which falls back to teal.
    return NamedColor::teal;
}

QString ActivityRow::description() const
{
    return m_description->text();
}
