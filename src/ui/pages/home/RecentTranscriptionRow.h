#pragma once

#include <functional>

#include <QWidget>

#include "history/TranscriptionResult.h"

class QToolButton;

// One of the newest transcriptions: its text (two lines at most), the time and the length,
// and a copy button.
class RecentTranscriptionRow : public QWidget
{
    Q_OBJECT
public:
    RecentTranscriptionRow(
        const TranscriptionResult& result, std::function<void()> onCopy, QWidget* parent = nullptr);

    // "4.2s"
    static QString durationText(double seconds);
    QToolButton* copyButton() const { return m_copy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* m_copy;
};
