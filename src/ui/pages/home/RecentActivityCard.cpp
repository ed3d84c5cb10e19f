/*
 * Lists the stored transcriptions as a count plus up to shownCount rows from the front of the
 * history, or shows a centred placeholder when there are none. Every change to the history or the
 * shortcut rebuilds the rows from scratch. Each row's copy button sends that transcription's text
 * to the pasteboard service.
 */
#include "ui/pages/home/RecentActivityCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "desktop/LinuxWording.h"
#include "desktop/PasteboardService.h"
#include "dictation/DictationControl.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/home/RecentTranscriptionRow.h"

RecentActivityCard::RecentActivityCard(
    DictationControl& dictation, PasteboardService& pasteboard, QWidget* parent)
    : CardFrame(parent)
    , m_dictation(dictation)
    , m_pasteboard(pasteboard)
    , m_count(new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, this))
    , m_rows(new QWidget(this))
    , m_rowsLayout(new QVBoxLayout(m_rows))
    , m_empty(new StyledLabel(QString(), TextStyle::subheadline, NamedColor::secondary, this))
{
    setObjectName(QStringLiteral("recentActivityCard"));
    auto* header = new QHBoxLayout;
    auto* title = new StyledLabel(
        QStringLiteral("Recent Transcriptions"), TextStyle::headline, NamedColor::primary, this);
    title->setObjectName(QStringLiteral("cardTitle"));
    header->addWidget(title);
    header->addStretch(1);
    m_count->setObjectName(QStringLiteral("historyCount"));
    header->addWidget(m_count);
    body()->addLayout(header);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    body()->addWidget(m_rows);
    m_empty->setObjectName(QStringLiteral("emptyHistory"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(0, 20, 0, 20);
    body()->addWidget(m_empty);
    connect(&m_dictation, &DictationControl::transcriptionHistoryChanged, this,
        &RecentActivityCard::refresh);
    connect(
        &m_dictation, &DictationControl::mainShortcutChanged, this, &RecentActivityCard::refresh);
    refresh();
}

void RecentActivityCard::refresh()
{
    const QList<TranscriptionResult> history = m_dictation.transcriptionHistory();
    // Each old row and its layout item are removed and deleted before new ones are added, so rows
    // never pile up across refreshes.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_count->setVisible(!history.isEmpty());
    // Five entries read "5 total". The label is hidden at zero.
    m_count->setText(QStringLiteral("%1 total").arg(history.size()));
    m_rows->setVisible(!history.isEmpty());
    m_empty->setVisible(history.isEmpty());
    // While the stored history is read, "no transcriptions yet" would be wrong.
    m_empty->setText(m_dictation.isHistoryLoading()
            ? QStringLiteral("Loading your transcriptions...")
            : LinuxWording::text(
                u"No transcriptions yet. Press ⌃⇧Space to record.", m_dictation.mainShortcut()));
    // mid(0, shownCount) yields at most three items, fewer when the history is shorter. The copy
    // lambda holds its own copy of the text, so it copies what the row showed. Rows are children
    // of m_rows.
    for (const TranscriptionResult& result : history.mid(0, shownCount)) {
        // The raw transcript, not the improved text.
        const QString text = result.text;
        m_rowsLayout->addWidget(new RecentTranscriptionRow(
            result, [this, text] { m_pasteboard.copyToClipboard(text); }, m_rows));
    }
}
