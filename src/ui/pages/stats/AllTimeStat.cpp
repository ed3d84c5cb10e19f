/*
 * A value label over a caption label, both centred. The expanding horizontal policy lets several
 * stats share a row equally. The value is set and read back through the label's text.
 */
#include "ui/pages/stats/AllTimeStat.h"

#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"

AllTimeStat::AllTimeStat(const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_value(new StyledLabel(QString(), TextStyle::headline, NamedColor::primary, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The alignment centres each label at its natural width instead of stretching it across the
    // column.
    column->addWidget(m_value, 0, Qt::AlignHCenter);
    column->addWidget(new StyledLabel(label, TextStyle::caption, NamedColor::secondary, this), 0,
        Qt::AlignHCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void AllTimeStat::setValue(const QString& value)
{
    m_value->setText(value);
}

QString AllTimeStat::value() const
{
    return m_value->text();
}
