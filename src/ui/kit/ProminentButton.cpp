#include "ui/kit/ProminentButton.h"

#include <cmath>

#include <QEvent>

#include "ui/kit/KitPalette.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

namespace {

double relativeLuminance(const QColor& colour)
{
    const auto linear
        = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

} // namespace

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
    const QPalette base = kitBasePalette(this);
    QPalette own = palette();
    const QColor accent = Theme::color(m_tint, base);
    // White on the fill, unless the fill is so light (a dark theme's teal) that white would
    // not read.
    const QColor text = relativeLuminance(accent) > 0.3 ? QColor(0x1c, 0x1c, 0x1e)
                                                        : Theme::color(NamedColor::white, base);
    own.setColor(QPalette::Button, accent);
    own.setColor(QPalette::ButtonText, text);
    // Disabled must read as disabled: a washed-out fill (an opaque one, the style ignores
    // alpha here) and dimmed text.
    const QColor window = Theme::color(NamedColor::windowBackground, base);
    own.setColor(QPalette::Disabled, QPalette::Button,
        QColor::fromRgbF(accent.redF() * 0.35f + window.redF() * 0.65f,
            accent.greenF() * 0.35f + window.greenF() * 0.65f,
            accent.blueF() * 0.35f + window.blueF() * 0.65f));
    own.setColor(QPalette::Disabled, QPalette::ButtonText, Theme::withOpacity(text, 0.75));
    setPalette(own);
    if (!m_symbol.isEmpty()) setIcon(QIcon(ui::symbolPixmap(m_symbol, 16, text)));
    m_applying = false;
}
