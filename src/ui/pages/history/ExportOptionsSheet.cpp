/*
 * Builds a fixed-width dialog where the user picks an export format and two options, then runs a
 * save dialog, writes the built text and reveals the file. Each radio button sets m_format through
 * its toggled handler, which reapplies the enable rules. The Export button starts
 * presentSavePanel, a coroutine that m_saving keeps to one run at a time. writeTo stores any
 * failure reason in m_lastError, showError turns it into the red caption line, and fitHeight grows
 * the dialog when that line or the fonts need more than 320 px.
 */
#include "ui/pages/history/ExportOptionsSheet.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/AtomicFileWrite.h"
#include "platform/FileRevealer.h"
#include "platform/Log.h"
#include "platform/Prompter.h"
#include "ui/kit/Divider.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/TextStyle.h"

ExportOptionsSheet::ExportOptionsSheet(const TranscriptionResult& result,
    platform::Prompter& prompter, platform::FileRevealer& revealer, QWidget* parent)
    : QDialog(parent)
    , m_result(result)
    , m_prompter(prompter)
    , m_revealer(revealer)
    , m_timestamps(new QCheckBox(QStringLiteral("Include word timestamps"), this))
    , m_metadata(new QCheckBox(QStringLiteral("Include metadata"), this))
    , m_export(new ProminentButton(QStringLiteral("Export..."), this))
{
    setObjectName(QStringLiteral("exportSheet"));
    // The sheet shows its own title and one close control, "Cancel" (Escape): the window
    // frame adds neither.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Starting size only: fitHeight may grow the height past 320, while the width stays 350.
    setFixedSize(350, 320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->addWidget(new StyledLabel(
        QStringLiteral("Export Transcription"), TextStyle::headline, NamedColor::primary, this));
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(new Divider(this));

    auto* formatGroup = new QVBoxLayout;
    formatGroup->setSpacing(8);
    formatGroup->addWidget(new StyledLabel(
        QStringLiteral("Format"), TextStyle::subheadline, NamedColor::secondary, this));
    auto* buttons = new QButtonGroup(this);
    // Buttons are appended in allFormats order, and formatButton depends on that to find a
    // format's button by the same index.
    for (const ExportFormat format : transcriptionexport::allFormats) {
        auto* button = new QRadioButton(transcriptionexport::label(format), this);
        button->setObjectName(
            QStringLiteral("format_") + transcriptionexport::fileExtension(format).mid(1));
        buttons->addButton(button);
        m_formatButtons.append(button);
        formatGroup->addWidget(button);
        connect(button, &QRadioButton::toggled, this, [this, format](bool on) {
            // Unchecking the previous button also emits toggled; only the newly checked button
            // changes the format.
            if (!on) return;
            m_format = format;
            applyEnabledRules();
        });
    }
    column->addLayout(formatGroup);

    auto* options = new QVBoxLayout;
    options->setSpacing(8);
    options->addWidget(new StyledLabel(
        QStringLiteral("Options"), TextStyle::subheadline, NamedColor::secondary, this));
    m_timestamps->setObjectName(QStringLiteral("includeTimestamps"));
    m_metadata->setObjectName(QStringLiteral("includeMetadata"));
    // Metadata starts checked and timestamps unchecked, on every opening.
    m_metadata->setChecked(true);
    options->addWidget(m_timestamps);
    options->addWidget(m_metadata);
    column->addLayout(options);
    column->addStretch(1);

    m_error = new StyledLabel(QString(), TextStyle::caption, NamedColor::red, this);
    m_error->setObjectName(QStringLiteral("exportError"));
    m_error->setMaximumLines(3);
    m_error->hide();
    column->addWidget(m_error);

    auto* bottom = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Not auto-default, so Return activates Export, the default button, even when Cancel has
    // focus.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(cancel);
    bottom->addStretch(1);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setDefault(true);
    m_export->setAutoDefault(true);
    connect(m_export, &QPushButton::clicked, this, [this] { presentSavePanel(); });
    bottom->addWidget(m_export);
    column->addLayout(bottom);

    // The first button starts unchecked, so checking it fires its toggled handler and m_format
    // becomes the first entry of allFormats.
    m_formatButtons.first()->setChecked(true);
    applyEnabledRules();
    fitHeight();
}

void ExportOptionsSheet::fitHeight()
{
    // Taller where the fonts or an error line need it: squeezed, the choices would be cut.
    const int wanted = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(350)
                                                     : layout()->sizeHint().height();
    // Height never drops below 320. For example, if a three-line error makes the layout want 370
    // px at width 350, the dialog becomes 350×370.
    const QSize fitted(350, std::max(320, wanted));
    // Resets only when the size differs or the minimum and maximum are no longer pinned equal,
    // which avoids extra relayouts.
    if (fitted != size() || minimumSize() != maximumSize()) setFixedSize(fitted);
}

void ExportOptionsSheet::showError(const QString& reason)
{
    // An empty reason hides and clears the line, so a successful write after a failure removes the
    // old message.
    m_error->setVisible(!reason.isEmpty());
    m_error->setText(
        reason.isEmpty() ? QString() : QStringLiteral("The file could not be saved: ") + reason);
    fitHeight();
}

void ExportOptionsSheet::setExportFormat(ExportFormat format)
{
    formatButton(format)->setChecked(true);
}

bool ExportOptionsSheet::includeTimestamps() const
{
    return m_timestamps->isChecked();
}

bool ExportOptionsSheet::includeMetadata() const
{
    return m_metadata->isChecked();
}

QRadioButton* ExportOptionsSheet::formatButton(ExportFormat format) const
{
    // Precondition: the format is in allFormats, whose index matches the button list built in the
    // constructor.
    return m_formatButtons.at(transcriptionexport::allFormats.indexOf(format));
}

void ExportOptionsSheet::applyEnabledRules()
{
    // SRT disables both switches; timestamps also need word times in the result.
    const bool subtitles = m_format == ExportFormat::srt;
    // Disabling never changes a switch's value: the builders decide what it means.
    m_timestamps->setEnabled(m_result.wordTimestamps.has_value() && !subtitles);
    m_metadata->setEnabled(!subtitles);
}

QCoro::Task<> ExportOptionsSheet::presentSavePanel()
{
    // One dialog at a time: a second Return while it is open asks nothing more.
    if (m_saving) co_return;
    m_saving = true;
    // The sheet can close and delete itself while the save dialog is awaited; the QPointer becomes
    // null in that case, and the coroutine stops without touching members.
    QPointer<ExportOptionsSheet> self(this);
    QString proposed = transcriptionexport::proposedFileName(m_result, m_format);
    QString target;
    // Repeats until the user cancels, or picks a path whose corrected name either equals the
    // chosen path or does not exist yet.
    for (;;) {
        platform::SaveRequest request;
        request.title = QStringLiteral("Export Transcription");
        request.proposedName = proposed;
        request.nameFilter = transcriptionexport::nameFilter(m_format);
        request.defaultSuffix = transcriptionexport::fileExtension(m_format).mid(1);
        const auto path = co_await m_prompter.chooseSaveFile(request);
        if (!self) co_return;
        // A missing or empty path counts as a cancel, and target stays empty.
        if (!path || path->isEmpty()) break;
        // The dialog is a window of its own: the format may have changed while it was open.
        // The file takes the extension of the format it is written in.
        target = transcriptionexport::pathWithExtension(*path, m_format);
        // A file the dialog did not ask about is not replaced unasked: ask again for that name.
        if (target == *path || !QFileInfo::exists(target)) break;
        // Suppose the user chose notes.txt while the format became SRT, giving notes.srt. If
        // notes.srt already exists, the dialog reopens proposing that name, so the overwrite is
        // confirmed there.
        proposed = target;
        target.clear();
    }
    // Cleared before writing, so another Export press works again after this one.
    m_saving = false;
    if (target.isEmpty()) {
        // Cancelled: reports false and leaves the error line as it was.
        emit exportFinished(false);
        co_return;
    }
    const bool written = writeTo(target);
    // Pressing Save with nothing visible happening would leave the user guessing.
    showError(m_lastError);
    emit exportFinished(written);
    if (!written) co_return;
    // Only a successful write closes the sheet and reveals the file; on failure the sheet stays
    // open with the reason shown.
    accept();
    m_revealer.reveal(QFileInfo(target).absoluteFilePath());
}

bool ExportOptionsSheet::writeTo(const QString& path)
{
    const QString content = transcriptionexport::build(
        m_format, m_result, m_timestamps->isChecked(), m_metadata->isChecked());
    // Cleared first, so lastError describes only this attempt.
    m_lastError.clear();
    // The call yields an error text on failure and nothing on success.
    if (const auto error = platform::writeFileAtomically(path, content.toUtf8())) {
        // The file that was there stays as it was.
        platform::logOut(QStringLiteral("[Export] Failed to save file: ") + *error);
        m_lastError = *error;
        return false;
    }
    return true;
}
