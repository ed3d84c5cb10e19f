#include <QJsonArray>
#include <QJsonDocument>

#include "FuzzTarget.h"
#include "history/TranscriptionResult.h"

// The history: the walked reading must give exactly what the parser's does, the whole list and
// the newest few of it, and whatever decodes must save and read back the same.
QUILLMAR_FUZZ_TARGET(history)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(input, &error);
    const bool isList = error.error == QJsonParseError::NoError && doc.isArray();
    for (const qsizetype limit : { qsizetype(1) << 30, qsizetype(2) }) {
        qsizetype walkedTotal = -1;
        qsizetype parsedTotal = -1;
        const auto walked = TranscriptionResult::decodeNewest(input, limit, &walkedTotal);
        const auto parsed = isList
            ? TranscriptionResult::decodeNewest(QJsonValue(doc.array()), limit, &parsedTotal)
            : std::nullopt;
        FUZZ_EXPECT(walked == parsed, "the walked history differs from the parsed one");
        FUZZ_EXPECT(!parsed || walkedTotal == parsedTotal, "the walk counts other entries");
    }
    const auto results = TranscriptionResult::decodeList(input);
    if (!results) return;
    const auto encoded = TranscriptionResult::encodeList(*results);
    FUZZ_EXPECT(encoded, "a decoded history does not encode");
    FUZZ_EXPECT(TranscriptionResult::decodeList(*encoded) == results,
        "the history changes on a round trip");
}
