/*
 * Styles a small fixed-size label as a key cap. Its overlay colours are read once, when the key is
 * built, so later palette changes leave it as it was.
 */
#include "ui/kit/KeyboardKey.h"

#include "ui/kit/OverlayColors.h"

KeyboardKey::KeyboardKey(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    // Plain text makes a label such as "<" show exactly as typed.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    QFont keyFont = font();
    keyFont.setPixelSize(10);
    keyFont.setWeight(QFont::Medium);
    setFont(keyFont);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 0.5px solid %3;"
                                 " border-radius: 4px; padding: 3px 6px; }")
                      .arg(OverlayColors::css(OverlayColors::secondaryText()),
                          OverlayColors::css(OverlayColors::gray(0.15)),
                          OverlayColors::css(OverlayColors::gray(0.3))));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
