/*
 * Turns a symbol name into a tinted pixmap or icon. Four names are drawn here with painter
 * primitives in the caller's brush; any other name is read from an SVG under ":/symbols", reduced
 * to an alpha mask and filled with the brush through SourceIn composition. Pixmaps made with a
 * solid brush are kept in a function-local hash and returned from there on later calls. symbol()
 * gathers three sizes into a fallback icon and prefers the desktop theme's icon when
 * symbolThemeName() maps the name.
 */
#include "ui/kit/Symbols.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace ui {

namespace {

void drawWaveform(QPainter& painter, double size)
{
    const double heights[] = { 0.35, 0.65, 0.9, 0.65, 0.35 };
    // A bar is a ninth of the side wide and bars start 1.6 widths apart: at size 18 a bar is 2
    // wide and the five sit at x 2, 5.2, 8.4, 11.6 and 14.8, the last ending at 16.8, inside the
    // square.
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
    // The pen takes the current brush, so arc and stem share the body's fill, gradient included;
    // the brush is then cleared so the arc is not filled in.
    QPen pen(painter.brush(), s * 0.08);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: starting at 180° and sweeping 180° draws the lower
    // half of the ellipse, the cradle under the capsule.
    painter.drawArc(QRectF(s * 0.22, s * 0.2, s * 0.56, s * 0.55), 180 * 16, 180 * 16);
    painter.drawLine(QPointF(s * 0.5, s * 0.75), QPointF(s * 0.5, s * 0.92));
}

void drawStop(QPainter& painter, double s)
{
    painter.drawRoundedRect(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), s * 0.12, s * 0.12);
}

void drawCross(QPainter& painter, double s)
{
    // The caller set no pen; this replaces it with a round-capped stroke 14% of the side wide,
    // painted with the caller's brush.
    QPen pen(painter.brush(), s * 0.14);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(s * 0.2, s * 0.2), QPointF(s * 0.8, s * 0.8));
    painter.drawLine(QPointF(s * 0.8, s * 0.2), QPointF(s * 0.2, s * 0.8));
}

bool isDrawnInCode(const QString& name)
{
    // symbolPixmap() checks this before looking for an SVG, so these four names are always drawn
    // in code.
    return name == QLatin1String("waveform") || name == QLatin1String("mic.fill")
        || name == QLatin1String("stop.fill") || name == QLatin1String("xmark");
}

QString svgPath(const QString& name)
{
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

// The SVGs are drawn in black with white cut-outs: black is ink, white is a hole. The ink
// becomes the alpha of a mask that any brush can fill.
QImage inkMask(const QString& name, const QSize& pixels)
{
    // An SVG that is missing or fails to parse leaves the image fully transparent, so the fill has
    // nothing to show through.
    QSvgRenderer renderer(svgPath(name));
    QImage drawing(pixels, QImage::Format_ARGB32);
    drawing.fill(Qt::transparent);
    if (!renderer.isValid()) return drawing;
    {
        // The painter lives in its own block so it has finished with the image before the scan
        // lines are rewritten below.
        QPainter painter(&drawing);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    for (int y = 0; y < drawing.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(drawing.scanLine(y));
        for (int x = 0; x < drawing.width(); ++x) {
            const QRgb pixel = line[x];
            // Ink is opacity times darkness: opaque black gives 255, opaque white 0, black at
            // alpha 128 gives 128; the colour is dropped and only this alpha remains.
            const int ink = qAlpha(pixel) * (255 - qGray(pixel)) / 255;
            line[x] = qRgba(0, 0, 0, ink);
        }
    }
    return drawing;
}

} // namespace

QPixmap symbolPixmap(const QString& name, int size, const QBrush& fill)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Only solid brushes are cached, since the key records just the brush colour and would not
    // tell two gradients apart.
    const bool cacheable = fill.style() == Qt::SolidPattern;
    const QString key
        = QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(fill.color().rgba()).arg(ratio);
    // Entries are never removed and are shared by every caller for the life of the process.
    static QHash<QString, QPixmap> cache;
    if (cacheable) {
        const auto found = cache.constFind(key);
        if (found != cache.constEnd()) return *found;
    }
    // The backing store is in device pixels and the ratio keeps drawing in logical units: size 16
    // at ratio 2 gives a 32×32 pixmap painted as 16×16.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QBrush brush = fill;
    if (brush.gradient()) {
        // Gradients are given in unit coordinates: stretch them over the glyph.
        QLinearGradient gradient(0, 0, size, 0);
        // Only the stops are kept; the gradient is rebuilt as horizontal, running from the glyph's
        // left edge to its right edge.
        gradient.setStops(fill.gradient()->stops());
        brush = QBrush(gradient);
    }
    if (isDrawnInCode(name)) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        if (name == QLatin1String("waveform"))
            drawWaveform(painter, size);
        else if (name == QLatin1String("mic.fill"))
            drawMicrophone(painter, size);
        else if (name == QLatin1String("stop.fill"))
            drawStop(painter, size);
        else
            drawCross(painter, size);
    } else if (hasSymbol(name)) {
        // The mask is rendered at full device size and given the same ratio, so drawing it at the
        // origin covers exactly size × size logical pixels.
        QImage mask = inkMask(name, pixmap.size());
        mask.setDevicePixelRatio(ratio);
        QPainter painter(&pixmap);
        painter.drawImage(0, 0, mask);
        // SourceIn keeps the fill only where the mask has alpha, so the brush takes the symbol's
        // shape and soft edges.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, size, size), brush);
    }
    // A name with no drawing also reaches here and caches its transparent pixmap.
    if (cacheable) cache.insert(key, pixmap);
    return pixmap;
}

QString symbolThemeName(const QString& name)
{
    // Names from the freedesktop icon naming list (and the two every desktop theme adds for
    // chevrons); a symbol without a close match keeps our drawing.
    static const QHash<QString, QString> themeNames {
        { QStringLiteral("house"), QStringLiteral("go-home") },
        { QStringLiteral("clock"), QStringLiteral("document-open-recent") },
        { QStringLiteral("gearshape"), QStringLiteral("preferences-system") },
        { QStringLiteral("gear"), QStringLiteral("preferences-system") },
        { QStringLiteral("speaker.wave.2"), QStringLiteral("audio-volume-medium") },
        { QStringLiteral("person.circle"), QStringLiteral("avatar-default") },
        { QStringLiteral("person.2.fill"), QStringLiteral("system-users") },
        { QStringLiteral("shield.fill"), QStringLiteral("security-high") },
        { QStringLiteral("chevron.down"), QStringLiteral("pan-down") },
        { QStringLiteral("chevron.up"), QStringLiteral("pan-up") },
        { QStringLiteral("checkmark"), QStringLiteral("object-select") },
        { QStringLiteral("trash"), QStringLiteral("edit-delete") },
        { QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning") },
        { QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning") },
        { QStringLiteral("info.circle"), QStringLiteral("dialog-information") },
        { QStringLiteral("info.circle.fill"), QStringLiteral("dialog-information") },
        { QStringLiteral("xmark.circle.fill"), QStringLiteral("edit-clear") },
        { QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy") },
        { QStringLiteral("doc.text"), QStringLiteral("text-x-generic") },
        { QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh") },
        { QStringLiteral("arrow.right"), QStringLiteral("go-next") },
        { QStringLiteral("magnifyingglass"), QStringLiteral("edit-find") },
        { QStringLiteral("plus"), QStringLiteral("list-add") },
        { QStringLiteral("pencil"), QStringLiteral("document-edit") },
        { QStringLiteral("play.fill"), QStringLiteral("media-playback-start") },
        { QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop") },
        { QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone") },
        { QStringLiteral("mic"), QStringLiteral("audio-input-microphone") },
        { QStringLiteral("xmark"), QStringLiteral("window-close") },
        { QStringLiteral("keyboard"), QStringLiteral("input-keyboard") },
        { QStringLiteral("power"), QStringLiteral("system-shutdown") },
        { QStringLiteral("globe"), QStringLiteral("preferences-desktop-locale") },
        { QStringLiteral("star.fill"), QStringLiteral("starred") },
        { QStringLiteral("eye"), QStringLiteral("view-reveal") },
        { QStringLiteral("eye.slash"), QStringLiteral("view-conceal") },
        { QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("system-log-out") },
    };
    return themeNames.value(name);
}

QStringList knownSymbols()
{
    // Built once on the first call: the four code-drawn names, then the SVG file names without
    // their ".svg" suffix, sorted together.
    static const QStringList names = [] {
        QStringList list { QStringLiteral("waveform"), QStringLiteral("mic.fill"),
            QStringLiteral("stop.fill"), QStringLiteral("xmark") };
        for (const QString& file : QDir(QStringLiteral(":/symbols")).entryList({ "*.svg" }))
            list << file.chopped(4);
        list.sort();
        return list;
    }();
    return names;
}

bool hasSymbol(const QString& name)
{
    return isDrawnInCode(name) || QFile::exists(svgPath(name));
}

QIcon symbol(const QString& name, const QBrush& fill)
{
    QIcon fallback;
    for (const int size : { 16, 24, 32 })
        fallback.addPixmap(symbolPixmap(name, size, fill));
    const QString themeName = symbolThemeName(name);
    // fromTheme() returns the fallback when the current theme has no icon under that name.
    return themeName.isEmpty() ? fallback : QIcon::fromTheme(themeName, fallback);
}

} // namespace ui
