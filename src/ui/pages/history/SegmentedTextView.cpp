/*
 * Splits word timings into segments and lays each out as a fixed-width time label beside a
 * wrapping text label. segments() walks the words once and collects them until the gap to the next
 * word exceeds pauseSeconds; formatTime renders each segment's start.
 */
#include "ui/pages/history/SegmentedTextView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"

namespace {

// Spaces and tabs only: a line break inside a word stays.
QString trimBlanks(const QString& text)
{
    // Static, so the pattern is compiled once; the alternation strips a run of blanks at either
    // end.
    static const QRegularExpression ends(QStringLiteral("^[ \\t]+|[ \\t]+$"));
    return QString(text).remove(ends);
}

} // namespace

SegmentedTextView::SegmentedTextView(const QList<WordTimestamp>& words, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("segmentedText"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const auto& segment : segments(words)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* time = new StyledLabel(
            formatTime(segment.start), TextStyle::caption, NamedColor::secondary, this);
        time->setObjectName(QStringLiteral("segmentTime"));
        time->setFixedWidth(45);
        row->addWidget(time, 0, Qt::AlignTop);
        auto* text = new StyledLabel(segment.text, TextStyle::body, NamedColor::primary, this);
        text->setObjectName(QStringLiteral("segmentText"));
        text->setWordWrap(true);
        row->addWidget(text, 1, Qt::AlignTop);
        column->addLayout(row);
    }
}

QList<SegmentedTextView::Segment> SegmentedTextView::segments(const QList<WordTimestamp>& words)
{
    QList<Segment> result;
    if (words.isEmpty()) return result;
    // Gaps are measured between neighbours in list order. Example: a word ending at 1.0 followed
    // by one starting at 1.6 is a 0.6 s gap, above 0.5, so a new segment starts at 1.6; a gap of
    // exactly 0.5 does not split.
    double start = words.first().start;
    QStringList current;
    const auto close = [&] {
        const QString text = trimBlanks(current.join(u' '));
        // A segment that is blank after trimming is dropped, but start still moves on to the next
        // word.
        if (!text.isEmpty()) result.append({ start, text });
        current.clear();
    };
    for (qsizetype i = 0; i < words.size(); ++i) {
        current << words[i].word;
        if (i + 1 == words.size()) {
            close();
        } else if (words[i + 1].start - words[i].end > pauseSeconds) {
            close();
            start = words[i + 1].start;
        }
    }
    return result;
}

QString SegmentedTextView::formatTime(double seconds)
{
    qint64 whole = 0;
    // Non-finite input shows 00:00, and the clamp keeps the cast to qint64 in range. Example:
    // 125.9 truncates to 125 and shows 02:05; 3725 shows 62:05.
    if (std::isfinite(seconds)) whole = qint64(std::clamp(std::trunc(seconds), -9.2e18, 9.2e18));
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}
