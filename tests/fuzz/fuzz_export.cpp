#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

#include "FuzzTarget.h"
#include "history/TranscriptionExport.h"
#include "history/TranscriptionResult.h"

namespace {

// A SubRip file read back: cues split by blank lines, each its number, its time range and its
// lines of text (none blank); as many cues as the builder meant to write.
bool subRipKeepsItsCues(const QString& srt, qsizetype expectedCues)
{
    static const QRegularExpression timing(
        QStringLiteral("^\\d{2,}:\\d{2}:\\d{2},\\d{3} --> \\d{2,}:\\d{2}:\\d{2},\\d{3}$"));
    const QStringList cues = srt.trimmed().split(QStringLiteral("\n\n"));
    if (cues.size() != expectedCues) return false;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const QStringList lines = cues[i].split(u'\n');
        if (lines.size() < 2) return false;
        if (lines[0] != QString::number(i + 1)) return false;
        if (!timing.match(lines[1]).hasMatch()) return false;
        for (qsizetype k = 2; k < lines.size(); ++k)
            if (lines[k].trimmed().isEmpty() || lines[k].contains(u'\r')) return false;
    }
    return true;
}

} // namespace

// The export builders fed whatever a history file decodes to: the JSON file parses and
// carries the text, and the subtitles keep their cue structure.
QUILLMAR_FUZZ_TARGET(export)
{
    const auto results = TranscriptionResult::decodeList(input);
    if (!results) return;
    for (const TranscriptionResult& result : *results) {
        for (const bool timestamps : { false, true }) {
            const QString json = transcriptionexport::exportAsJSON(result, timestamps);
            QJsonParseError error {};
            const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
            FUZZ_EXPECT(error.error == QJsonParseError::NoError && doc.isObject(),
                "the JSON export does not parse");
            if (json != QStringLiteral("{}"))
                FUZZ_EXPECT(doc.object().value(QStringLiteral("text")).toString() == result.text,
                    "the JSON export changes the text");
        }
        const bool words = result.wordTimestamps && !result.wordTimestamps->isEmpty();
        const qsizetype cues = words ? (result.wordTimestamps->size() + 6) / 7 : 1;
        FUZZ_EXPECT(subRipKeepsItsCues(transcriptionexport::exportAsSRT(result), cues),
            "the SubRip export loses its cue structure");
    }
}
