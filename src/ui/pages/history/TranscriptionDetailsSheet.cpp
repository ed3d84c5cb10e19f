/*
 * Builds a fixed-size dialog for one transcription: the text in a scrolling card, a two-column
 * grid of details and, when the record has an audio URL, a file row with a reveal button.
 * detailRows turns the record into label and value strings, which the constructor lays out two per
 * grid row. The reveal button goes through showInFinder, which checks the URL against the
 * recordings folder before handing a canonical path to the revealer.
 */
#include "ui/pages/history/TranscriptionDetailsSheet.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "desktop/LinuxWording.h"
#include "history/AudioPlayerManager.h"
#include "platform/DateStyle.h"
#include "platform/FileRevealer.h"
#include "platform/Log.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/Divider.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"
#include "ui/pages/history/NumberText.h"

namespace {

// One detail: a caption-style label above a callout-style value, 2 px apart.
QWidget* detailRowWidget(const TranscriptionDetailsSheet::DetailRow& row, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("detailRow"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new StyledLabel(row.label, TextStyle::caption, NamedColor::secondary, box));
    auto* value = new StyledLabel(row.value, TextStyle::callout, NamedColor::primary, box);
    value->setObjectName(QStringLiteral("detailValue"));
    column->addWidget(value);
    return box;
}

// Heading style shared by the sheet's three groups.
StyledLabel* caption(const QString& text, QWidget* parent)
{
    return new StyledLabel(text, TextStyle::subheadline, NamedColor::secondary, parent);
}

} // namespace

TranscriptionDetailsSheet::TranscriptionDetailsSheet(const TranscriptionResult& result,
    platform::FileRevealer& revealer, const QString& recordingsFolder, QWidget* parent)
    : QDialog(parent)
    , m_result(result)
    , m_revealer(revealer)
    , m_recordingsFolder(recordingsFolder)
{
    setObjectName(QStringLiteral("detailsSheet"));
    // The sheet shows its own title and one close control, "Close" (Return or Escape): the
    // window frame adds neither.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The size is fixed, so the contents never reflow; long text scrolls inside its card instead.
    setFixedSize(450, 550);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->addWidget(new StyledLabel(
        QStringLiteral("Transcription Details"), TextStyle::headline, NamedColor::primary, this));
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(new Divider(this));

    auto* textGroup = new QVBoxLayout;
    textGroup->setSpacing(8);
    textGroup->addWidget(caption(QStringLiteral("Transcription"), this));
    auto* textCard = new CardFrame(this);
    textCard->setRadius(8);
    // The padding stays around the scrolled text: lines cut off at the top or bottom of the
    // view end at the padding, never at the box's edge (the scroll bar keeps to the edge).
    textCard->body()->setContentsMargins(12, 12, 4, 12);
    auto* scroll = new QScrollArea(textCard);
    scroll->setObjectName(QStringLiteral("transcriptScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget reparents it into the scroll area.
    auto* padded = new QWidget;
    auto* padding = new QVBoxLayout(padded);
    // The 8 px right margin keeps the text clear of the scroll bar and adds to the card's 4 px
    // right padding.
    padding->setContentsMargins(0, 0, 8, 0);
    auto* text = new StyledLabel(result.text, TextStyle::body, NamedColor::primary, padded);
    text->setObjectName(QStringLiteral("transcriptText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    padding->addWidget(text);
    scroll->setWidget(padded);
    // setWidget() fills the widget's background; the card's colour shows through instead.
    padded->setAutoFillBackground(false);
    textCard->body()->addWidget(scroll);
    // Caps the card at 200 px; longer text scrolls within it.
    textCard->setMaximumHeight(200);
    textGroup->addWidget(textCard);
    column->addLayout(textGroup);

    auto* detailsGroup = new QVBoxLayout;
    detailsGroup->setSpacing(12);
    detailsGroup->addWidget(caption(QStringLiteral("Details"), this));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    const auto rows = detailRows(result);
    for (int i = 0; i < rows.size(); ++i)
        grid->addWidget(detailRowWidget(rows[i], this), i / 2, i % 2);
    // Equal stretch keeps both columns the same width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    detailsGroup->addLayout(grid);
    column->addLayout(detailsGroup);

    // The audio section and m_showInFinder are created only for a record with an audio URL.
    if (result.audioFileURL) {
        auto* audioGroup = new QVBoxLayout;
        audioGroup->setSpacing(8);
        audioGroup->addWidget(caption(QStringLiteral("Audio File"), this));
        auto* fileCard = new CardFrame(this);
        fileCard->setObjectName(QStringLiteral("audioFileRow"));
        fileCard->setRadius(6);
        fileCard->body()->setContentsMargins(8, 8, 8, 8);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(
            new SymbolLabel(QStringLiteral("waveform"), 12, NamedColor::secondary, this));
        // Only the file name is shown, taken from the URL's path.
        auto* name = new StyledLabel(QFileInfo(result.audioFileURL->path()).fileName(),
            TextStyle::caption, NamedColor::secondary, this);
        name->setObjectName(QStringLiteral("audioFileName"));
        row->addWidget(name);
        row->addStretch(1);
        m_showInFinder = new QPushButton(LinuxWording::text(u"Show in Finder"), this);
        m_showInFinder->setObjectName(QStringLiteral("showInFinderButton"));
        m_showInFinder->setFlat(true);
        m_showInFinder->setAutoDefault(false); // Return closes the sheet
        m_showInFinder->setFont(textStyleFont(TextStyle::caption));
        m_showInFinder->setCursor(Qt::PointingHandCursor);
        m_showInFinder->setStyleSheet(
            QStringLiteral("QPushButton { border: none; color: %1; }")
                .arg(Theme::css(Theme::color(NamedColor::accent, palette()))));
        connect(
            m_showInFinder, &QPushButton::clicked, this, &TranscriptionDetailsSheet::showInFinder);
        row->addWidget(m_showInFinder);
        fileCard->body()->addLayout(row);
        audioGroup->addWidget(fileCard);
        column->addLayout(audioGroup);
    }

    column->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Close"), this);
    done->setObjectName(QStringLiteral("closeSheetButton"));
    // Default and auto-default, so Return triggers Close; the reveal button's autoDefault off
    // keeps it from taking Return.
    done->setDefault(true);
    done->setAutoDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(done);
    column->addLayout(bottom);
}

// Date, duration, processing time, real-time factor, model and word count are always present;
// language and confidence are added only when the record has them, so there are six to eight rows.
QList<TranscriptionDetailsSheet::DetailRow> TranscriptionDetailsSheet::detailRows(
    const TranscriptionResult& result)
{
    QList<DetailRow> rows;
    rows.append({ QStringLiteral("Date"),
        platform::formatDate(
            result.date(), platform::DateStyle::medium, platform::TimeStyle::medium) });
    rows.append({ QStringLiteral("Duration"), numberText("%.1f seconds", result.duration) });
    rows.append(
        { QStringLiteral("Processing Time"), numberText("%.2f seconds", result.processingTime) });
    // Processing time over duration, with 0 for a zero or negative duration instead of a division.
    // Example: 3.0 s of processing for 12.0 s of audio gives 0.25, shown as 0.25x.
    const double factor = result.duration > 0 ? result.processingTime / result.duration : 0;
    rows.append({ QStringLiteral("Real-time Factor"), numberText("%.2fx", factor) });
    rows.append({ QStringLiteral("Model"), displayName(result.modelUsed) });
    // The language code is shown upper-cased, so "en" becomes "EN".
    if (result.language) rows.append({ QStringLiteral("Language"), result.language->toUpper() });
    // Confidence is a fraction: times 100 and printed with %.0f, 0.874 shows as 87%, and %% prints
    // the percent sign.
    if (result.confidence)
        rows.append(
            { QStringLiteral("Confidence"), numberText("%.0f%%", *result.confidence * 100) });
    rows.append({ QStringLiteral("Word Count"), QString::number(wordCount(result.text)) });
    return rows;
}

// Splits on the space character only and skips empty parts. Example: "a  b" counts 2, while "a\nb"
// counts 1.
int TranscriptionDetailsSheet::wordCount(const QString& text)
{
    return int(text.split(u' ', Qt::SkipEmptyParts).size());
}

// Reveals only a file that refuseOutside allows for the recordings folder; a refusal is logged
// with its reason and nothing opens. The canonical path resolves links and dot segments, and is
// empty if the file no longer exists.
void TranscriptionDetailsSheet::showInFinder()
{
    if (!m_result.audioFileURL) return;
    const QUrl& url = *m_result.audioFileURL;
    if (const auto refusal = AudioPlayerManager::refuseOutside(url, m_recordingsFolder)) {
        platform::logOut(QStringLiteral("[TranscriptionDetailsSheet] Not revealing: ") + *refusal);
        return;
    }
    m_revealer.reveal(QFileInfo(url.toLocalFile()).canonicalFilePath());
}
