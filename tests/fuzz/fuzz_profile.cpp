#include "FuzzTarget.h"
#include "account/UserProfile.h"

// The signed-in user's record: whatever decodes must save and read back the same.
QUILLMAR_FUZZ_TARGET(profile)
{
    const auto profile = UserProfile::decode(input);
    if (!profile) return;
    const auto encoded = profile->encode();
    FUZZ_EXPECT(encoded, "a decoded profile does not encode");
    const auto again = UserProfile::decode(*encoded);
    FUZZ_EXPECT(again, "an encoded profile does not decode");
    FUZZ_EXPECT(again->encode() == encoded, "the profile changes on a round trip");
}
