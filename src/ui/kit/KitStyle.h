#pragma once

#include <QProxyStyle>

// The application's style: the desktop's own, with the control outlines and the keyboard
// focus ring drawn strong enough to see in light and dark palettes. Fusion (the style on a
// desktop without its own) draws check boxes, radio buttons, text fields and slider grooves
// in a shade of the window colour that nearly vanishes on a dark card, and its focus ring as
// faintly. Installed once at start-up:
//   QApplication::setStyle(new KitStyle);
class KitStyle : public QProxyStyle
{
    Q_OBJECT
public:
    KitStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
        QPainter* painter, const QWidget* widget = nullptr) const override;
};
