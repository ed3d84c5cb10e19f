#include "ui/pages/admin/ActivityRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/KitPalette.h"
#include "ui/kit/RelativeDateLabel.h"
#include "ui/kit/StyledLabel.h"

namespace {

class Dot : public QWidget
{
public:
    Dot(NamedColor colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
    {
        setFixedSize(8, 8);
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
    , m_description(activity.description)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    row->addWidget(new Dot(m_dot, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        new StyledLabel(activity.description, TextStyle::subheadline, NamedColor::primary, this));
    texts->addWidget(
        new StyledLabel(activity.userEmail, TextStyle::caption, NamedColor::secondary, this));
    row->addLayout(texts);
    row->addStretch(1);
    row->addWidget(new RelativeDateLabel(clock, activity.timestamp, this));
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
    return NamedColor::teal;
}

QString ActivityRow::description() const
{
    return m_description;
}
