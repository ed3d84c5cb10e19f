#include "FuzzTarget.h"
#include "settings/SettingsData.h"

// The settings record: whatever decodes must save and read back the same.
QUILLMAR_FUZZ_TARGET(settings)
{
    const auto settings = SettingsData::fromJson(input);
    if (!settings) return;
    const auto encoded = settings->toJson();
    FUZZ_EXPECT(encoded, "decoded settings do not encode");
    const auto again = SettingsData::fromJson(*encoded);
    FUZZ_EXPECT(again, "encoded settings do not decode");
    FUZZ_EXPECT(again->toJson() == encoded, "settings change on a round trip");
}
