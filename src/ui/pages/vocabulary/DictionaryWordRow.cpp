#include "ui/pages/vocabulary/DictionaryWordRow.h"

#include <algorithm>

#include <QPainter>

#include "ui/kit/InputText.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/pages/vocabulary/WordCategoryText.h"

namespace {

constexpr int kWordRowInset = 16;
constexpr int kWordRowPadding = 9;
constexpr int kWordRowSpacing = 12;
constexpr int kIconFrame = 20;
constexpr int kWordRowEditSize = 22;

QFont wordFont()
{
    QFont font = textStyleFont(TextStyle::body);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

QString DictionaryWordRow::mainLine(const DictionaryWord& entry)
{
    if (!entry.isCorrection) return entry.word;
    return entry.soundsLike.value_or(QString()) + QStringLiteral(" → ") + entry.word;
}

int DictionaryWordRow::rowHeight(int, const QFontMetrics&) const
{
    return 2 * kWordRowPadding + QFontMetrics(wordFont()).height() + 2
        + QFontMetrics(textStyleFont(TextStyle::caption2)).height();
}

QRect DictionaryWordRow::switchRect(const QRect& rect, int, bool hovered) const
{
    if (!hovered) return {};
    const QSize size = ToggleSwitch::kSize;
    return QRect(
        QPoint(rect.right() - kWordRowInset - size.width(), rect.center().y() - size.height() / 2),
        size);
}

QRect DictionaryWordRow::editRect(const QRect& rect, int row, bool hovered) const
{
    if (!hovered) return {};
    const QRect toggle = switchRect(rect, row, hovered);
    return QRect(toggle.left() - kWordRowSpacing - kWordRowEditSize,
        rect.center().y() - kWordRowEditSize / 2, kWordRowEditSize, kWordRowEditSize);
}

void DictionaryWordRow::paintRow(
    QPainter& painter, const QRect& rect, int row, bool hovered, const QPalette& palette) const
{
    if (row < 0 || row >= m_words.size()) return;
    const DictionaryWord& entry = m_words.at(row);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(entry.isEnabled ? 1.0 : 0.5);
    const QColor primary = Theme::color(NamedColor::primary, palette);
    const QColor secondary = Theme::color(NamedColor::secondary, palette);

    int x = rect.left() + kWordRowInset;
    const int iconPixels = symbolPixels(13);
    painter.drawPixmap(QRect(x + (kIconFrame - iconPixels) / 2, rect.center().y() - iconPixels / 2,
                           iconPixels, iconPixels),
        ui::symbolPixmap(wordcategory::icon(entry.category), iconPixels, secondary));
    x += kIconFrame + kWordRowSpacing;

    const int right = hovered ? editRect(rect, row, true).left() - kWordRowSpacing
                              : rect.right() - kWordRowInset;
    const QFont main = wordFont();
    const QFont caption = textStyleFont(TextStyle::caption2);
    const QFontMetrics mainMetrics(main);
    const int top = rect.top() + kWordRowPadding;
    const QRect line(x, top, std::max(0, right - x), mainMetrics.height());

    if (entry.isCorrection) {
        // The sound-alike in secondary, an arrow, the word: each elided to what is left.
        const QFont plain = textStyleFont(TextStyle::body);
        const QFontMetrics plainMetrics(plain);
        int cursor = line.left();
        const QString heard = plainMetrics.elidedText(
            oneLine(entry.soundsLike.value_or(QString())), Qt::ElideRight, line.width() / 2);
        painter.setFont(plain);
        painter.setPen(secondary);
        painter.drawText(QRect(cursor, line.top(), line.width(), line.height()),
            Qt::AlignLeft | Qt::AlignVCenter, heard);
        cursor += plainMetrics.horizontalAdvance(heard) + 6;
        const int arrow = symbolPixels(10);
        painter.drawPixmap(QRect(cursor, line.center().y() - arrow / 2, arrow, arrow),
            ui::symbolPixmap(QStringLiteral("arrow.right"), arrow, secondary));
        cursor += arrow + 6;
        painter.setFont(main);
        painter.setPen(primary);
        painter.drawText(
            QRect(cursor, line.top(), std::max(0, line.right() - cursor), line.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            mainMetrics.elidedText(
                oneLine(entry.word), Qt::ElideRight, std::max(0, line.right() - cursor)));
    } else {
        painter.setFont(main);
        painter.setPen(primary);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
            mainMetrics.elidedText(oneLine(entry.word), Qt::ElideRight, line.width()));
    }
    painter.setFont(caption);
    painter.setPen(secondary);
    painter.drawText(QRect(x, line.bottom() + 3, line.width(), QFontMetrics(caption).height()),
        Qt::AlignLeft | Qt::AlignVCenter, wordcategory::displayName(entry.category));

    if (hovered) {
        paintEditGlyph(painter, editRect(rect, row, true), primary);
        ToggleSwitch::paintSwitch(painter, switchRect(rect, row, true), entry.isEnabled, palette);
    }
}

QString DictionaryWordRow::rowText(int row) const
{
    if (row < 0 || row >= m_words.size()) return {};
    const DictionaryWord& entry = m_words.at(row);
    return mainLine(entry) + QLatin1Char('\n') + wordcategory::displayName(entry.category);
}
