#include "ui/kit/Symbols.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {

void drawWaveform(QPainter& painter, double size)
{
    const double heights[] = { 0.35, 0.65, 0.9, 0.65, 0.35 };
    const double bar = size / 9.0;
    for (int i = 0; i < 5; ++i) {
        const double h = heights[i] * size;
        painter.drawRoundedRect(
            QRectF(bar * (1 + 1.6 * i), (size - h) / 2, bar, h), bar / 2, bar / 2);
    }
}

void drawMicrophone(QPainter& painter, double s)
{
    painter.drawRoundedRect(QRectF(s * 0.35, s * 0.05, s * 0.3, s * 0.55), s * 0.15, s * 0.15);
    QPen pen(painter.brush(), s * 0.08);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(s * 0.22, s * 0.2, s * 0.56, s * 0.55), 180 * 16, 180 * 16);
    painter.drawLine(QPointF(s * 0.5, s * 0.75), QPointF(s * 0.5, s * 0.92));
}

void drawStop(QPainter& painter, double s)
{
    painter.drawRoundedRect(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), s * 0.12, s * 0.12);
}

void drawCross(QPainter& painter, double s)
{
    QPen pen(painter.brush(), s * 0.14);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(s * 0.2, s * 0.2), QPointF(s * 0.8, s * 0.8));
    painter.drawLine(QPointF(s * 0.8, s * 0.2), QPointF(s * 0.2, s * 0.8));
}

} // namespace

QPixmap symbolPixmap(const QString& name, int size, const QBrush& fill)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QBrush brush = fill;
    if (brush.gradient()) {
        // Gradients are given in unit coordinates: stretch them over the glyph.
        QLinearGradient gradient(0, 0, size, 0);
        gradient.setStops(fill.gradient()->stops());
        brush = QBrush(gradient);
    }
    painter.setBrush(brush);
    if (name == QLatin1String("waveform"))
        drawWaveform(painter, size);
    else if (name == QLatin1String("mic.fill"))
        drawMicrophone(painter, size);
    else if (name == QLatin1String("stop.fill"))
        drawStop(painter, size);
    else if (name == QLatin1String("xmark"))
        drawCross(painter, size);
    return pixmap;
}

QIcon symbol(const QString& name, const QBrush& fill)
{
    static const QHash<QString, QString> themeNames {
        { QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone") },
        { QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop") },
        { QStringLiteral("xmark"), QStringLiteral("window-close") },
    };
    QIcon fallback;
    for (const int size : { 16, 24, 32 })
        fallback.addPixmap(symbolPixmap(name, size, fill));
    const QString themeName = themeNames.value(name);
    return themeName.isEmpty() ? fallback : QIcon::fromTheme(themeName, fallback);
}

} // namespace ui
