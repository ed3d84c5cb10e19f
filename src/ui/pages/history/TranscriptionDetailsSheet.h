#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "history/TranscriptionResult.h"

class QPushButton;

namespace platform {
class FileRevealer;
}

// One history record at length: its raw text, its figures and its recording, with a way to
// show the recording in the file manager. The record is never changed.
class TranscriptionDetailsSheet : public QDialog
{
    Q_OBJECT
public:
    struct DetailRow
    {
        QString label;
        QString value;
        friend bool operator==(const DetailRow&, const DetailRow&) = default;
    };

    TranscriptionDetailsSheet(const TranscriptionResult& result, platform::FileRevealer& revealer,
        const QString& recordingsFolder, QWidget* parent = nullptr);

    static QList<DetailRow> detailRows(const TranscriptionResult& result);
    // Pieces of the text between spaces (U+0020 only), empty pieces not counted.
    static int wordCount(const QString& text);

    // Reveals the recording when it lies inside the recordings folder; logs otherwise.
    void showInFinder();
    QPushButton* showInFinderButton() const { return m_showInFinder; }

private:
    TranscriptionResult m_result;
    platform::FileRevealer& m_revealer;
    QString m_recordingsFolder;
    QPushButton* m_showInFinder = nullptr;
};
