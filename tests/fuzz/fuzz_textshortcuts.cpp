#include "FuzzTarget.h"
#include "dictation/QuickPhrase.h"

// The text shortcuts: whatever decodes must save and read back the same.
QUILLMAR_FUZZ_TARGET(textshortcuts)
{
    const auto phrases = QuickPhrase::decodeList(input);
    if (!phrases) return;
    FUZZ_EXPECT(QuickPhrase::decodeList(QuickPhrase::encodeList(*phrases)) == phrases,
        "the text shortcuts change on a round trip");
}
