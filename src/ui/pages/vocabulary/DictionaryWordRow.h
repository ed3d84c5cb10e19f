#pragma once

#include <QList>

#include "dictation/DictionaryWord.h"
#include "ui/kit/RowListView.h"

// Draws the vocabulary list's rows: the category's symbol, the word (a correction as
// "sound-alike → word") over the category's name, and on the hovered row the edit button
// and the enable switch. A switched-off entry is drawn at half opacity.
class DictionaryWordRow : public RowListView::RowPainter
{
public:
    // The entries shown, in list order; the page keeps it current.
    void setWords(const QList<DictionaryWord>& words) { m_words = words; }
    const QList<DictionaryWord>& words() const { return m_words; }

    int rowHeight(int row, const QFontMetrics& body) const override;
    void paintRow(QPainter& painter, const QRect& rect, int row, bool hovered,
        const QPalette& palette) const override;
    QString rowText(int row) const override;
    QRect editRect(const QRect& rect, int row, bool hovered) const override;
    QRect switchRect(const QRect& rect, int row, bool hovered) const override;

    // What the row shows as its main line: "mackbook → MacBook" or "Kubernetes".
    static QString mainLine(const DictionaryWord& entry);

private:
    QList<DictionaryWord> m_words;
};
