#pragma once

#include <QList>

#include "dictation/QuickPhrase.h"
#include "ui/kit/RowListView.h"

// Draws the text shortcut list's rows: the switch, the trigger on a yellow tag, an arrow and
// the replacement on one line, "Expanded n times" when the shortcut has been counted, and
// the edit button on the hovered row. A switched-off shortcut is drawn at half opacity.
class TextShortcutRow : public RowListView::RowPainter
{
public:
    void setPhrases(const QList<QuickPhrase>& phrases) { m_phrases = phrases; }
    const QList<QuickPhrase>& phrases() const { return m_phrases; }

    int rowHeight(int row, const QFontMetrics& body) const override;
    void paintRow(QPainter& painter, const QRect& rect, int row, bool hovered,
        const QPalette& palette) const override;
    QString rowText(int row) const override;
    QRect editRect(const QRect& rect, int row, bool hovered) const override;
    QRect switchRect(const QRect& rect, int row, bool hovered) const override;

    // "Expanded 1 time", "Expanded 2 times"; empty for 0.
    static QString usageText(qint64 useCount);

private:
    QList<QuickPhrase> m_phrases;
};
