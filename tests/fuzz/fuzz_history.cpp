#include "FuzzTarget.h"
#include "history/TranscriptionResult.h"

// The history: whatever decodes must save and read back the same.
QUILLMAR_FUZZ_TARGET(history)
{
    const auto results = TranscriptionResult::decodeList(input);
    if (!results) return;
    const auto encoded = TranscriptionResult::encodeList(*results);
    FUZZ_EXPECT(encoded, "a decoded history does not encode");
    FUZZ_EXPECT(TranscriptionResult::decodeList(*encoded) == results,
        "the history changes on a round trip");
}
