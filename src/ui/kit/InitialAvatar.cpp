/*
 * Shows a fixed-size circle with the name's upper-cased first grapheme. The initial is worked out
 * once per name and doubles as the accessible name. Each paint takes teal from the parent's
 * palette, so the colour follows that palette.
 */
#include "ui/kit/InitialAvatar.h"

#include <QPainter>
#include <QTextBoundaryFinder>

#include "ui/kit/KitPalette.h"

InitialAvatar::InitialAvatar(const QString& name, int diameter, const QFont& font, QWidget* parent)
    : QWidget(parent)
    , m_initial(initialOf(name))
    , m_diameter(diameter)
    , m_font(font)
{
    setFixedSize(diameter, diameter);
    setAccessibleName(m_initial);
}

void InitialAvatar::setName(const QString& name)
{
    m_initial = initialOf(name);
    setAccessibleName(m_initial);
    update();
}

QString InitialAvatar::initialOf(const QString& name)
{
    if (name.isEmpty()) return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    // toNextBoundary gives the end of the first grapheme cluster, so a letter built from combining
    // marks stays whole. A non-positive result falls back to the whole name.
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : name.size()).toUpper();
}

QSize InitialAvatar::sizeHint() const
{
    return QSize(m_diameter, m_diameter);
}

void InitialAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor teal = Theme::color(NamedColor::teal, kitBasePalette(this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withOpacity(teal, 0.2));
    painter.drawEllipse(QRectF(rect()));
    if (m_initial.isEmpty()) return;
    painter.setPen(teal);
    painter.setFont(m_font);
    painter.drawText(rect(), Qt::AlignCenter, m_initial);
}
