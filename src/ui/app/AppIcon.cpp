/*
 * Draws the status item's waveform glyph in code at six pixel sizes, and derives its coloured
 * looks and accessible texts from one IconLook value. statusIcon and accessibilityDescription each
 * switch on the same three looks. The recording and processing looks reuse appIcon with a fixed
 * colour.
 */
#include "ui/app/AppIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace ui {

QIcon appIcon(const QColor& colour)
{
    // An invalid colour, which is the default argument, falls back to the palette's window text
    // colour.
    const QColor ink
        = colour.isValid() ? colour : QGuiApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    for (const int size : { 16, 22, 24, 32, 48, 64 }) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        // Five bars, tallest in the middle.
        const double heights[] = { 0.35, 0.65, 0.9, 0.65, 0.35 };
        // Bars sit at x = bar × (1 + 1.6i). At 16 px, bar ≈ 1.78, so the fifth bar ends at 8.4
        // bars ≈ 14.9 px, inside the square. Each bar is vertically centred: the middle one is
        // 14.4 high at y = 0.8.
        const double bar = size / 9.0;
        for (int i = 0; i < 5; ++i) {
            const double h = heights[i] * size;
            painter.drawRoundedRect(
                QRectF(bar * (1 + 1.6 * i), (size - h) / 2, bar, h), bar / 2, bar / 2);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace ui

namespace ui {

QColor systemRed()
{
    return QColor(255, 59, 48);
}

QColor systemTeal()
{
    return QColor(48, 176, 199);
}

QIcon statusIcon(IconLook look)
{
    switch (look) {
    case IconLook::idle:
        return appIcon();
    case IconLook::recording:
        return appIcon(systemRed());
    case IconLook::processing:
        return appIcon(systemTeal());
    }
    return appIcon();
}

QString accessibilityDescription(IconLook look)
{
    switch (look) {
    case IconLook::idle:
        return QStringLiteral("Quillmar");
    case IconLook::recording:
        return QStringLiteral("Recording");
    case IconLook::processing:
        return QStringLiteral("Processing");
    }
    return {};
}

} // namespace ui
