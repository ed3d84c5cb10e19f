/*
 * Factory functions that return overlay widgets already parented, styled and wired: push buttons
 * with an optional symbol icon and a click callback, plain-text labels, fixed-size symbol glyphs
 * and one-pixel dividers. Each widget is created with the given parent, which owns it.
 */
#include "ui/overlay/OverlayButtons.h"

#include <QFrame>
#include <QLabel>

#include "ui/kit/OverlayColors.h"
#include "ui/kit/Symbols.h"

namespace OverlayButtons {

QPushButton* button(const QString& text, const QString& symbolName, int symbolSize,
    const QColor& ink, const QString& styleSheet, const std::function<void()>& action,
    QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    // An empty symbol name gives a text-only button, and symbolSize and ink are then ignored.
    if (!symbolName.isEmpty()) {
        button->setIcon(QIcon(ui::symbolPixmap(symbolName, symbolSize, ink)));
        button->setIconSize(QSize(symbolSize, symbolSize));
    }
    button->setStyleSheet(styleSheet);
    // The lambda holds its own copy of the action. The empty check means a caller can pass an
    // empty function and get a button that does nothing when clicked.
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action) action();
    });
    return button;
}

QLabel* text(
    const QString& content, int pixelSize, QFont::Weight weight, bool secondary, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    // Plain text, so content with markup characters is shown as typed instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    if (secondary) {
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                                 .arg(OverlayColors::css(OverlayColors::secondaryText())));
    }
    return label;
}

QLabel* glyph(const QString& symbolName, int size, const QBrush& fill, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(ui::symbolPixmap(symbolName, size, fill));
    // Fixed to the symbol size so the layout can neither stretch nor squeeze the pixmap.
    label->setFixedSize(size, size);
    return label;
}

QWidget* divider(const QColor& colour, QWidget* parent)
{
    auto* line = new QFrame(parent);
    // One pixel high; its width comes from the layout it is placed in.
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border: none; }").arg(OverlayColors::css(colour)));
    return line;
}

} // namespace OverlayButtons
