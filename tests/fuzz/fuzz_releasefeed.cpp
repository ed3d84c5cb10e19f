#include "FuzzTarget.h"
#include "desktop/AppRelease.h"

// The release feed comes from the network: any document decodes or says why not.
QUILLMAR_FUZZ_TARGET(releasefeed)
{
    QString error;
    const auto release = AppRelease::fromJson(input, &error);
    FUZZ_EXPECT(release || !error.isEmpty(), "a refused feed without a reason");
}
