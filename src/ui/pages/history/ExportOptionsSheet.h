#pragma once

#include <QDialog>
#include <QList>

#include <QCoroTask>

#include "history/TranscriptionExport.h"
#include "history/TranscriptionResult.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
class StyledLabel;

namespace platform {
class FileRevealer;
class Prompter;
} // namespace platform

// Saves one history record as a file: the format, whether to add word times and metadata,
// then a save dialog with a proposed name. A written file is shown in the file manager; a
// failed write is logged, and the sheet stays open with the reason for another try.
class ExportOptionsSheet : public QDialog
{
    Q_OBJECT
public:
    ExportOptionsSheet(const TranscriptionResult& result, platform::Prompter& prompter,
        platform::FileRevealer& revealer, QWidget* parent = nullptr);

    ExportFormat exportFormat() const { return m_format; }
    void setExportFormat(ExportFormat format);
    bool includeTimestamps() const;
    bool includeMetadata() const;

    QRadioButton* formatButton(ExportFormat format) const;
    QCheckBox* timestampsToggle() const { return m_timestamps; }
    QCheckBox* metadataToggle() const { return m_metadata; }
    QPushButton* exportButton() const { return m_export; }
    // Why the last write failed; hidden while there is nothing to say.
    StyledLabel* errorLine() const { return m_error; }

    // Asks where to save, then writes and reveals; the task ends when all of that is done.
    QCoro::Task<> presentSavePanel();
    // Writes the chosen format to `path`; true when the file is in place.
    bool writeTo(const QString& path);
    // The reason the last writeTo failed; empty after one that succeeded.
    QString lastError() const { return m_lastError; }

signals:
    // A save dialog finished (with or without a file written); tests wait for it.
    void exportFinished(bool written);

private:
    void applyEnabledRules();
    void showError(const QString& reason);
    void fitHeight();

    TranscriptionResult m_result;
    platform::Prompter& m_prompter;
    platform::FileRevealer& m_revealer;
    ExportFormat m_format = ExportFormat::text;
    QList<QRadioButton*> m_formatButtons;
    QCheckBox* m_timestamps;
    QCheckBox* m_metadata;
    QPushButton* m_export;
    StyledLabel* m_error;
    QString m_lastError;
    bool m_saving = false;
};
