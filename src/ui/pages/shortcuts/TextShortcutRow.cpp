/*
 * Paints the shortcut list rows from the phrases given to setPhrases. For each row it reports the
 * height, where the switch and the edit button sit, how to paint it, and a plain-text form. A row
 * has a switch at the left inset, a yellow tag with the trigger, an arrow, and the replacement on
 * one elided line. An "Expanded N times" caption appears underneath only when the phrase has been
 * used. The edit glyph and its hit rect exist only while the row is hovered, and disabled phrases
 * paint at half opacity.
 */
#include "ui/pages/shortcuts/TextShortcutRow.h"

#include <algorithm>

#include <QPainter>

#include "ui/kit/InputText.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ToggleSwitch.h"

namespace {

constexpr int kShortcutRowInset = 16;
constexpr int kShortcutRowPadding = 10;
constexpr int kShortcutRowSpacing = 12;
constexpr int kShortcutRowEditSize = 22;

// The headline line height plus 8 px of vertical padding.
int tagHeight()
{
    return QFontMetrics(textStyleFont(TextStyle::headline)).height() + 8;
}

} // namespace

QString TextShortcutRow::usageText(qint64 useCount)
{
    // Example: 0 or less gives an empty string, 1 gives "Expanded 1 time", 3 gives "Expanded 3
    // times".
    if (useCount <= 0) return {};
    return QStringLiteral("Expanded %1 time%2").arg(useCount).arg(useCount == 1 ? "" : "s");
}

int TextShortcutRow::rowHeight(int row, const QFontMetrics&) const
{
    // Example: a 28 px tag gives 2*10 + 28 = 48 px; a used phrase adds 4 px and one caption2 line.
    int height = 2 * kShortcutRowPadding + tagHeight();
    if (row >= 0 && row < m_phrases.size() && m_phrases.at(row).useCount > 0)
        height += 4 + QFontMetrics(textStyleFont(TextStyle::caption2)).height();
    return height;
}

QRect TextShortcutRow::switchRect(const QRect& rect, int, bool) const
{
    const QSize size = ToggleSwitch::kSize;
    // Left inset, vertically centered; the switch's place does not depend on row or hover.
    return QRect(
        QPoint(rect.left() + kShortcutRowInset, rect.center().y() - size.height() / 2), size);
}

QRect TextShortcutRow::editRect(const QRect& rect, int, bool hovered) const
{
    // An empty rect while not hovered means there is no edit target to hit or paint.
    if (!hovered) return {};
    return QRect(rect.right() - kShortcutRowInset - kShortcutRowEditSize,
        rect.center().y() - kShortcutRowEditSize / 2, kShortcutRowEditSize, kShortcutRowEditSize);
}

void TextShortcutRow::paintRow(
    QPainter& painter, const QRect& rect, int row, bool hovered, const QPalette& palette) const
{
    if (row < 0 || row >= m_phrases.size()) return;
    const QuickPhrase& phrase = m_phrases.at(row);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(phrase.isEnabled ? 1.0 : 0.5);
    const QColor primary = Theme::color(NamedColor::primary, palette);
    const QColor secondary = Theme::color(NamedColor::secondary, palette);

    const QRect toggle = switchRect(rect, row, hovered);
    ToggleSwitch::paintSwitch(painter, toggle, phrase.isEnabled, palette);

    const int left = toggle.right() + 1 + kShortcutRowSpacing;
    // Text runs from after the switch to either the edit button or the right inset, so hovering
    // narrows it.
    const int right = hovered ? editRect(rect, row, true).left() - kShortcutRowSpacing
                              : rect.right() - kShortcutRowInset;
    const int width = std::max(0, right - left);
    const bool counted = phrase.useCount > 0;
    const QFont captionFont = textStyleFont(TextStyle::caption2);
    const int contentHeight = tagHeight() + (counted ? 4 + QFontMetrics(captionFont).height() : 0);
    // The tag and optional caption are centered as one block, which matches rowHeight's
    // arithmetic.
    const int top = rect.center().y() - contentHeight / 2;

    // The trigger on its tag, at most half the row.
    const QFont tagFont = textStyleFont(TextStyle::headline);
    const QFontMetrics tagMetrics(tagFont);
    const QString trigger
        = tagMetrics.elidedText(oneLine(phrase.trigger), Qt::ElideRight, width / 2 - 16);
    const QRect tag(left, top, tagMetrics.horizontalAdvance(trigger) + 16, tagHeight());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withOpacity(Theme::color(NamedColor::yellow, palette), 0.2));
    painter.drawRoundedRect(QRectF(tag), 6, 6);
    painter.setFont(tagFont);
    painter.setPen(primary);
    painter.drawText(tag, Qt::AlignCenter, trigger);

    // An 8 px gap follows the tag, then the arrow, then another 8 px before the replacement.
    int cursor = tag.right() + 1 + 8;
    const int arrow = symbolPixels(10);
    painter.drawPixmap(QRect(cursor, tag.center().y() - arrow / 2, arrow, arrow),
        ui::symbolPixmap(QStringLiteral("arrow.right"), arrow, secondary));
    cursor += arrow + 8;
    const QFont body = textStyleFont(TextStyle::body);
    const QFontMetrics bodyMetrics(body);
    // One line: a multi-line replacement shows its lines joined.
    QString replacement = phrase.replacement;
    replacement.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter.setFont(body);
    painter.setPen(secondary);
    // The width is clamped to zero when the tag and arrow already reach past the right edge.
    painter.drawText(QRect(cursor, tag.top(), std::max(0, right - cursor), tag.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        bodyMetrics.elidedText(replacement, Qt::ElideRight, std::max(0, right - cursor)));

    if (counted) {
        painter.setFont(captionFont);
        painter.setPen(Theme::withOpacity(secondary, 0.7));
        // tag.bottom() is the tag's last pixel row, so the extra 5 gives the same 4 px gap that
        // rowHeight and contentHeight reserve.
        painter.drawText(QRect(left, tag.bottom() + 5, width, QFontMetrics(captionFont).height()),
            Qt::AlignLeft | Qt::AlignVCenter, usageText(phrase.useCount));
    }
    if (hovered) {
        paintEditGlyph(painter, editRect(rect, row, true), primary);
    }
}

QString TextShortcutRow::rowText(int row) const
{
    // Out-of-range rows yield an empty string rather than a lookup.
    if (row < 0 || row >= m_phrases.size()) return {};
    const QuickPhrase& phrase = m_phrases.at(row);
    QString text = phrase.trigger + QStringLiteral(" → ") + phrase.replacement;
    if (phrase.useCount > 0) text += QLatin1Char('\n') + usageText(phrase.useCount);
    return text;
}
