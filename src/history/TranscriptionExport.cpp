/*
 * Turns one transcription record into the text of an export file in one of four formats, and
 * supplies the label, extension and file name for each format. build() dispatches on the format.
 * Markdown lists the word timestamps when asked and when words exist, SubRip groups words into
 * cues of seven, and both fall back to the plain text when there are no words. The time helpers
 * clamp and truncate, so extreme or non-finite numbers still give a bounded string.
 */
#include "history/TranscriptionExport.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/DateStyle.h"
#include "settings/SettingsEnums.h"

namespace transcriptionexport {

namespace {

constexpr int kWordsPerCue = 7;

// Whole seconds toward zero; a value out of range is clamped, and one that is not a number
// counts as zero.
qint64 wholeSeconds(double seconds)
{
    if (std::isnan(seconds)) return 0;
    // Any double below this limit fits in qint64, whose maximum is about 9.22e18, so the
    // truncating conversion cannot overflow.
    constexpr double limit = 9.2e18;
    if (seconds >= limit) return std::numeric_limits<qint64>::max();
    if (seconds <= -limit) return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(seconds));
}

// The C library's rounding, as the format promises (Qt's formatter rounds halves up).
QString oneDecimal(double value)
{
    char text[64];
    // One digit after the point, such as 12.34 giving "12.3". The C format is not affected by Qt's
    // locale.
    std::snprintf(text, sizeof text, "%.1f", value);
    return QString::fromLatin1(text);
}

QString dateText(const TranscriptionResult& result)
{
    return platform::formatDate(
        result.date(), platform::DateStyle::medium, platform::TimeStyle::shortStyle);
}

QString minutesSeconds(double seconds)
{
    // Minutes are not folded into hours, so 3725 s gives "62:05".
    const qint64 whole = wholeSeconds(seconds);
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}

// Subtitle text as cue lines: a blank line would end the cue, so line breaks of any kind are
// kept only between lines that hold something.
QString subtitleText(QString text)
{
    // The "\r\n" pairs are replaced first, so each pair becomes one break instead of two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines;
    for (const QString& line : text.split(u'\n'))
        if (!line.trimmed().isEmpty()) lines << line;
    return lines.join(u'\n');
}

// Checks only the numbers exportAsJSON writes. The word figures are checked only when they will be
// written.
bool allFinite(const TranscriptionResult& result, bool withWords)
{
    if (!std::isfinite(result.duration) || !std::isfinite(result.processingTime)) return false;
    if (withWords && result.wordTimestamps) {
        for (const auto& word : *result.wordTimestamps) {
            if (!std::isfinite(word.start) || !std::isfinite(word.end)) return false;
            if (word.probability && !std::isfinite(*word.probability)) return false;
        }
    }
    return true;
}

} // namespace

QString label(ExportFormat format)
{
    switch (format) {
    case ExportFormat::text:
        return QStringLiteral("Plain Text (.txt)");
    case ExportFormat::markdown:
        return QStringLiteral("Markdown (.md)");
    case ExportFormat::json:
        return QStringLiteral("JSON (.json)");
    case ExportFormat::srt:
        return QStringLiteral("Subtitles (.srt)");
    }
    return {};
}

QString fileExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::text:
        return QStringLiteral(".txt");
    case ExportFormat::markdown:
        return QStringLiteral(".md");
    case ExportFormat::json:
        return QStringLiteral(".json");
    case ExportFormat::srt:
        return QStringLiteral(".srt");
    }
    return {};
}

QString nameFilter(ExportFormat format)
{
    switch (format) {
    case ExportFormat::text:
        return QStringLiteral("Plain text (*.txt)");
    case ExportFormat::markdown:
        return QStringLiteral("Markdown text (*.md)");
    case ExportFormat::json:
        return QStringLiteral("JSON (*.json)");
    case ExportFormat::srt:
        return QStringLiteral("SubRip subtitles (*.srt)");
    }
    return {};
}

// Uses the record's local time to the second, so two records from the same second propose the same
// name.
QString proposedFileName(const TranscriptionResult& result, ExportFormat format)
{
    return QStringLiteral("transcription_")
        + result.date().toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"))
        + fileExtension(format);
}

// Examples for text: "notes" becomes "notes.txt", and "a.b/notes" also becomes "a.b/notes.txt"
// because a dot in a folder name is ignored. "notes.TXT" is kept, "notes.md" becomes "notes.txt",
// "notes." becomes "notes.txt" and "notes.draft" becomes "notes.draft.txt".
QString pathWithExtension(const QString& path, ExportFormat format)
{
    const QString extension = fileExtension(format);
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash) return path + extension; // no dot in the name
    const QString current = path.mid(dot);
    // The comparison ignores case, so an extension in upper case is kept as it is written.
    for (const ExportFormat other : allFormats)
        if (current.compare(fileExtension(other), Qt::CaseInsensitive) == 0)
            return other == format ? path : path.left(dot) + extension;
    // A dot of the name's own ("meeting 2025.03.05") starts no file type: the format's follows.
    if (current == u'.') return path.left(dot) + extension;
    // Reached when the name ends in a dot followed by text that is no format's extension.
    return path + extension;
}

QString exportAsPlainText(const TranscriptionResult& result, bool includeMetadata)
{
    // Without metadata the text is returned unchanged.
    if (!includeMetadata) return result.text;
    // The model is shown by its display name here, while the JSON export writes its raw value.
    return QStringLiteral("Transcription\n=============\nDate: ") + dateText(result)
        + QStringLiteral("\nDuration: ") + oneDecimal(result.duration)
        + QStringLiteral(" seconds\nModel: ") + displayName(result.modelUsed)
        + QStringLiteral("\n\n") + result.text;
}

QString exportAsMarkdown(
    const TranscriptionResult& result, bool includeTimestamps, bool includeMetadata)
{
    QString out = QStringLiteral("# Transcription\n\n");
    if (includeMetadata) {
        out += QStringLiteral("**Date:** ") + dateText(result) + QStringLiteral("\n**Duration:** ")
            + oneDecimal(result.duration) + QStringLiteral(" seconds\n**Model:** ")
            + displayName(result.modelUsed) + QStringLiteral("\n\n---\n");
    }
    // An empty word list would leave the file without its transcript: the text stands in.
    if (includeTimestamps && result.wordTimestamps && !result.wordTimestamps->isEmpty()) {
        // Each word becomes "[mm:ss] word " with a trailing space. All words run together on the
        // line that follows the header.
        for (const auto& word : *result.wordTimestamps)
            out += QLatin1Char('[') + minutesSeconds(word.start) + QStringLiteral("] ") + word.word
                + QLatin1Char(' ');
    } else {
        out += result.text;
    }
    return out;
}

QString exportAsJSON(const TranscriptionResult& result, bool includeTimestamps)
{
    // A NaN or infinity would be written as null: such a record is not exported as if valid.
    if (!allFinite(result, includeTimestamps)) return QStringLiteral("{}");
    QJsonObject object;
    object.insert(QStringLiteral("text"), result.text);
    object.insert(QStringLiteral("timestamp"),
        result.date().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
    object.insert(QStringLiteral("duration"), result.duration);
    object.insert(QStringLiteral("processingTime"), result.processingTime);
    object.insert(QStringLiteral("model"), rawValue(result.modelUsed));
    if (result.language) object.insert(QStringLiteral("language"), *result.language);
    if (includeTimestamps && result.wordTimestamps) {
        QJsonArray words;
        for (const auto& word : *result.wordTimestamps) {
            QJsonObject entry;
            entry.insert(QStringLiteral("word"), word.word);
            entry.insert(QStringLiteral("start"), word.start);
            entry.insert(QStringLiteral("end"), word.end);
            // A word without a probability gets an explicit null, so every entry carries the same
            // keys.
            entry.insert(QStringLiteral("probability"),
                word.probability ? QJsonValue(*word.probability) : QJsonValue(QJsonValue::Null));
            words.append(entry);
        }
        object.insert(QStringLiteral("wordTimestamps"), words);
    }
    // trimmed() removes the line feed that indented output adds at the end.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)).trimmed();
}

QString exportAsSRT(const TranscriptionResult& result)
{
    // Without words the export is a single cue from zero to the record's duration holding the
    // whole text, and it has no final line feed.
    if (!result.wordTimestamps || result.wordTimestamps->isEmpty()) {
        return QStringLiteral("1\n00:00:00,000 --> ") + srtTimestamp(result.duration)
            + QLatin1Char('\n') + subtitleText(result.text);
    }
    const auto& words = *result.wordTimestamps;
    QStringList cues;
    // Cues are numbered from 1, so 15 words give three cues of 7, 7 and 1 words. Each cue ends in
    // a line feed, so joining them with another one leaves the blank line between cues.
    for (qsizetype first = 0; first < words.size(); first += kWordsPerCue)
        cues << srtCue(int(first / kWordsPerCue) + 1, words.mid(first, kWordsPerCue));
    return cues.join(QLatin1Char('\n'));
}

QString build(ExportFormat format, const TranscriptionResult& result, bool includeTimestamps,
    bool includeMetadata)
{
    switch (format) {
    case ExportFormat::text:
        return exportAsPlainText(result, includeMetadata);
    case ExportFormat::markdown:
        return exportAsMarkdown(result, includeTimestamps, includeMetadata);
    case ExportFormat::json:
        return exportAsJSON(result, includeTimestamps);
    case ExportFormat::srt:
        return exportAsSRT(result);
    }
    return {};
}

QString srtTimestamp(double seconds)
{
    // A subtitle cannot start before the recording: a negative time (or none) is the start.
    if (!(seconds > 0)) seconds = 0;
    const qint64 whole = wholeSeconds(seconds);
    // For example, 3725.5 has the fraction 0.5 and gives "01:02:05,500".
    const double fraction = std::isfinite(seconds) ? std::fmod(seconds, 1.0) : 0.0;
    const int millis = int(std::trunc(fraction * 1000.0));
    return QString::asprintf(
        "%02lld:%02lld:%02lld,%03d", whole / 3600, (whole % 3600) / 60, whole % 60, millis);
}

// The time range runs from the first word's start to the last word's end, as the words are
// ordered. The text is the words joined by spaces, with blank lines removed.
QString srtCue(int index, const QList<WordTimestamp>& words)
{
    if (words.isEmpty()) return {};
    QStringList texts;
    for (const auto& word : words)
        texts << word.word;
    return QString::number(index) + QLatin1Char('\n') + srtTimestamp(words.first().start)
        + QStringLiteral(" --> ") + srtTimestamp(words.last().end) + QLatin1Char('\n')
        + subtitleText(texts.join(QLatin1Char(' '))) + QLatin1Char('\n');
}

} // namespace transcriptionexport
