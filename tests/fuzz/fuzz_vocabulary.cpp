#include "FuzzTarget.h"
#include "dictation/DictionaryWord.h"

// The vocabulary: whatever decodes must save and read back the same.
QUILLMAR_FUZZ_TARGET(vocabulary)
{
    const auto words = DictionaryWord::decodeList(input);
    if (!words) return;
    FUZZ_EXPECT(DictionaryWord::decodeList(DictionaryWord::encodeList(*words)) == words,
        "the vocabulary changes on a round trip");
}
