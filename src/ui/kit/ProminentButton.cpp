/*
 * Paints a filled push button itself, with colours from a palette that applyColours() computes
 * from the tint and the kit's base palette. applyColours() runs at construction, on each
 * setSymbol() or setTint(), and on palette or parent changes; it writes the active and disabled
 * fill, text and icon into the button's own palette, and paintEvent() only reads that palette.
 */
#include "ui/kit/ProminentButton.h"

#include <QEvent>
#include <QPainter>

#include "ui/kit/KitPalette.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

ProminentButton::ProminentButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    applyColours();
}

void ProminentButton::setSymbol(const QString& name)
{
    m_symbol = name;
    applyColours();
}

void ProminentButton::setTint(NamedColor tint)
{
    m_tint = tint;
    applyColours();
}

void ProminentButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColours();
}

void ProminentButton::applyColours()
{
    // Our own palette change comes back here as an event: ignore that one.
    if (m_applying) return;
    m_applying = true;
    // The colours are computed from kitBasePalette rather than from palette(), which this function
    // overwrites.
    const QPalette base = kitBasePalette(this);
    QPalette own = palette();
    // Theme::readableOn pairs the tint with a text colour for it and returns both, fill first.
    const auto [fill, text] = Theme::readableOn(Theme::color(m_tint, base));
    own.setColor(QPalette::Button, fill);
    own.setColor(QPalette::ButtonText, text);
    // Disabled must read as disabled and still be readable: a washed-out fill and the
    // window's text, softened only as far as it stays legible.
    const QColor window = Theme::color(NamedColor::windowBackground, base);
    // The disabled fill is 35 % tint and 65 % window: a tint of (0, 0.5, 1) on a white window
    // gives (0.65, 0.825, 1).
    const QColor washed = QColor::fromRgbF(fill.redF() * 0.35f + window.redF() * 0.65f,
        fill.greenF() * 0.35f + window.greenF() * 0.65f,
        fill.blueF() * 0.35f + window.blueF() * 0.65f);
    const QColor disabledText = Theme::softened(Theme::color(NamedColor::primary, base), washed);
    own.setColor(QPalette::Disabled, QPalette::Button, washed);
    own.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    setPalette(own);
    if (!m_symbol.isEmpty()) {
        // The icon carries one pixmap in the text colour and one in the disabled text colour, so
        // it follows the enabled state.
        QIcon icon(ui::symbolPixmap(m_symbol, 16, text));
        icon.addPixmap(ui::symbolPixmap(m_symbol, 16, disabledText), QIcon::Disabled);
        setIcon(icon);
    }
    m_applying = false;
}

void ProminentButton::paintEvent(QPaintEvent*)
{
    // Drawn here rather than by the style: a style may lighten the fill (Fusion does) and
    // lose the text's contrast.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    QColor fill = palette().color(group, QPalette::Button);
    const QColor text = palette().color(group, QPalette::ButtonText);
    // A pressed button darkens a fill under white text and lightens any other, so the press shows
    // either way.
    if (isEnabled() && isDown()) fill = text == Qt::white ? fill.darker(115) : fill.lighter(112);
    // The focus ring follows `outer`, 1 in from the edge with radius 7, and the fill sits 2
    // further in with radius 5.
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        const QColor behind = Theme::color(NamedColor::windowBackground, kitBasePalette(this));
        painter.setPen(QPen(Theme::focusRing(palette(), behind), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outer, 7, 7);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(outer.adjusted(2, 2, -2, -2), 5, 5);

    const QFontMetrics metrics = fontMetrics();
    const bool withIcon = !icon().isNull();
    const int iconWidth = withIcon ? iconSize().width() + 6 : 0;
    const int textWidth = metrics.horizontalAdvance(this->text());
    // Icon and text are centred together: width 120, an icon of 16 plus a gap of 6 and text of 60
    // give left = (120 - 22 - 60) / 2 = 19.
    const int left = (width() - iconWidth - textWidth) / 2;
    if (withIcon) {
        const QRect iconRect(QPoint(left, (height() - iconSize().height()) / 2), iconSize());
        icon().paint(
            &painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    painter.setPen(text);
    painter.drawText(QRect(left + iconWidth, 0, textWidth + 1, height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, this->text());
}
