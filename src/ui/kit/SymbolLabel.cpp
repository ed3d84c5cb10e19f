/*
 * Shows one named symbol as a square pixmap. It is rendered again at its fixed size in the
 * resolved named colour whenever the symbol, colour, opacity, size, palette or parent changes.
 */
#include "ui/kit/SymbolLabel.h"

#include <QEvent>

#include "ui/kit/KitPalette.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"

SymbolLabel::SymbolLabel(const QString& name, double points, NamedColor colour, QWidget* parent)
    : QLabel(parent)
    , m_name(name)
    , m_pixels(symbolPixels(points))
    , m_colour(colour)
{
    setAlignment(Qt::AlignCenter);
    render();
}

void SymbolLabel::setSymbol(const QString& name)
{
    // The same name skips rendering; the colour, opacity and size setters always render again.
    if (name == m_name) return;
    m_name = name;
    render();
}

void SymbolLabel::setColor(NamedColor colour)
{
    m_colour = colour;
    render();
}

void SymbolLabel::setOpacity(double opacity)
{
    m_opacity = opacity;
    render();
}

void SymbolLabel::setPixelSize(int pixels)
{
    m_pixels = pixels;
    render();
}

QColor SymbolLabel::resolvedColor() const
{
    return Theme::withOpacity(Theme::color(m_colour, kitBasePalette(this)), m_opacity);
}

void SymbolLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) render();
}

void SymbolLabel::render()
{
    // The widget is fixed to the symbol's square, so layouts never stretch it.
    setFixedSize(m_pixels, m_pixels);
    setPixmap(ui::symbolPixmap(m_name, m_pixels, resolvedColor()));
}
