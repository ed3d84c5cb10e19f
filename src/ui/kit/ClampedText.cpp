#include "ui/kit/ClampedText.h"

#include <algorithm>
#include <atomic>

#include <QFont>
#include <QFontMetrics>
#include <QTextLayout>

namespace {

std::atomic<int> g_layouts { 0 };

QString withoutTrailingSpace(QString line)
{
    while (!line.isEmpty() && (line.back().isSpace() || line.back() == QChar::LineSeparator))
        line.chop(1);
    return line;
}

} // namespace

ClampedText ClampedText::clamp(const QString& text, const QFont& font, int width, int maxLines)
{
    ++g_layouts;
    ClampedText result;
    // QTextLayout breaks only at a line separator, as a painted label breaks at a line feed.
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    flat.replace(u'\n', QChar::LineSeparator);
    flat.replace(u'\r', QChar::LineSeparator);
    const int lineWidth = std::max(1, width);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(lineWidth);
        const int end = line.textStart() + line.textLength();
        if (result.lines.size() == maxLines - 1 && end < flat.size()) {
            // The last line shows what fits of the rest, ending in an ellipsis; a line the
            // text itself ends keeps its own end and gets the ellipsis after it.
            const QFontMetrics metrics(font);
            const QString own = flat.mid(line.textStart(), line.textLength());
            const QString shown = own.endsWith(QChar::LineSeparator)
                ? withoutTrailingSpace(own) + QChar(0x2026)
                : flat.mid(line.textStart());
            result.lines << metrics.elidedText(
                QString(shown).replace(QChar::LineSeparator, u' '), Qt::ElideRight, lineWidth);
            result.elided = true;
            break;
        }
        result.lines << withoutTrailingSpace(flat.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (result.lines.isEmpty()) result.lines << QString();
    return result;
}

int ClampedText::layoutsMade()
{
    return g_layouts;
}
