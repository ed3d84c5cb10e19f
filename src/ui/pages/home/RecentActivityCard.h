#pragma once

#include "ui/kit/CardFrame.h"

class DictationControl;
class PasteboardService;
class QVBoxLayout;
class StyledLabel;

// "Recent Transcriptions": how many are stored and the three newest, each with a copy button
// that puts its raw text on the clipboard.
class RecentActivityCard : public CardFrame
{
    Q_OBJECT
public:
    static constexpr int shownCount = 3;

    RecentActivityCard(
        DictationControl& dictation, PasteboardService& pasteboard, QWidget* parent = nullptr);

private:
    void refresh();

    DictationControl& m_dictation;
    PasteboardService& m_pasteboard;
    StyledLabel* m_count;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    StyledLabel* m_empty;
};
