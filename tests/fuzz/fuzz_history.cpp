#include <QJsonArray>
#include <QJsonDocument>

#include "FuzzTarget.h"
#include "history/TranscriptionResult.h"

// The history: whatever decodes must save and read back the same, and the walked reading must
// agree with the parser's.
QUILLMAR_FUZZ_TARGET(history)
{
    const auto results = TranscriptionResult::decodeList(input);
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(input, &error);
    const auto parsed = error.error == QJsonParseError::NoError && doc.isArray()
        ? TranscriptionResult::decodeNewest(QJsonValue(doc.array()), 1 << 30)
        : std::nullopt;
    FUZZ_EXPECT(results == parsed, "the walked history differs from the parsed one");
    if (!results) return;
    const auto encoded = TranscriptionResult::encodeList(*results);
    FUZZ_EXPECT(encoded, "a decoded history does not encode");
    FUZZ_EXPECT(TranscriptionResult::decodeList(*encoded) == results,
        "the history changes on a round trip");
}
