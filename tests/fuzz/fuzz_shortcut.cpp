#include <QString>

#include "FuzzTarget.h"
#include "platform/KeyCombination.h"

// A stored key combination: whatever decodes must save and read back the same.
QUILLMAR_FUZZ_TARGET(shortcut)
{
    const auto combination = platform::KeyCombination::fromStoredString(QString::fromUtf8(input));
    if (!combination) return;
    FUZZ_EXPECT(
        platform::KeyCombination::fromStoredString(combination->toStoredString()) == combination,
        "a key combination changes on a round trip");
    combination->description();
}
