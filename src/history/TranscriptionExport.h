#pragma once

#include <QList>
#include <QString>

#include "history/TranscriptionResult.h"
#include "history/WordTimestamp.h"

// The four file formats one history record exports to. Every builder works on the raw text;
// none of them does any input or output.
enum class ExportFormat { text, markdown, json, srt };

namespace transcriptionexport {

inline const QList<ExportFormat> allFormats { ExportFormat::text, ExportFormat::markdown,
    ExportFormat::json, ExportFormat::srt };

// The label of the format choice ("Plain Text (.txt)").
QString label(ExportFormat format);
// ".txt", ".md", ".json", ".srt".
QString fileExtension(ExportFormat format);
// The one file type the save dialog offers, as a name filter ("Plain text (*.txt)").
QString nameFilter(ExportFormat format);
// "transcription_<yyyy-MM-dd_HHmmss><extension>" of the record's local time.
QString proposedFileName(const TranscriptionResult& result, ExportFormat format);
// `path` with the format's extension: kept when the name ends in it, in place of another
// format's, otherwise added after the whole name (a dot of the name's own stays).
QString pathWithExtension(const QString& path, ExportFormat format);

QString exportAsPlainText(const TranscriptionResult& result, bool includeMetadata);
QString exportAsMarkdown(
    const TranscriptionResult& result, bool includeTimestamps, bool includeMetadata);
// "{}" when the record holds a number JSON cannot carry.
QString exportAsJSON(const TranscriptionResult& result, bool includeTimestamps);
QString exportAsSRT(const TranscriptionResult& result);
QString build(ExportFormat format, const TranscriptionResult& result, bool includeTimestamps,
    bool includeMetadata);

// "HH:MM:SS,mmm"; hours grow past two digits, the milliseconds are truncated.
QString srtTimestamp(double seconds);
// Number, time range and text lines, each ending in a line feed; empty for no words.
QString srtCue(int index, const QList<WordTimestamp>& words);

} // namespace transcriptionexport
