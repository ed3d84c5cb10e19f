#pragma once

#include <QProxyStyle>

class QStyleOptionSlider;

// The application's style: the desktop's own, with the control outlines and the keyboard
// focus ring drawn strong enough to see in light and dark palettes. Fusion (the style on a
// desktop without its own) draws check boxes, radio buttons, text fields and slider grooves
// in a shade of the window colour that nearly vanishes on a dark card, and its focus ring as
// faintly; its scroll bars draw a white handle in a grey track, so the track reads as the
// handle. Text fields get a placeholder colour that reads on their field whatever the desktop
// theme left in the palette. Installed once at start-up:
//   QApplication::setStyle(new KitStyle);
class KitStyle : public QProxyStyle
{
    Q_OBJECT
public:
    KitStyle();

    // Placeholder text and faint icons on behind: the palette's placeholder colour where it
    // reads there (4.5:1), else the text colour softened as far as it still reads. Desktop
    // themes can leave the placeholder at the light default under a dark scheme (about 1.1:1
    // on a dark field).
    static QColor placeholderText(
        const QColor& placeholder, const QColor& text, const QColor& behind);
    static QColor placeholderText(const QPalette& palette, const QColor& behind);

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
        QPainter* painter, const QWidget* widget = nullptr) const override;

private:
    void drawScrollBar(
        const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const;
};
