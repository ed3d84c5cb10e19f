#include "ui/kit/ProminentButton.h"

#include <QEvent>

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
    const QColor accent = Theme::color(NamedColor::accent, base);
    const QColor text = Theme::color(NamedColor::white, base);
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
