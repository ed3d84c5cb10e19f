#include "FuzzTarget.h"
#include "history/StatisticsService.h"

// The statistics record: whatever decodes must save and read back the same.
QUILLMAR_FUZZ_TARGET(statistics)
{
    using Stats = StatisticsService::PersistentStats;
    const auto stats = Stats::fromJson(input);
    if (!stats) return;
    const auto encoded = stats->toJson();
    FUZZ_EXPECT(encoded, "decoded statistics do not encode");
    const auto again = Stats::fromJson(*encoded);
    FUZZ_EXPECT(again, "encoded statistics do not decode");
    FUZZ_EXPECT(again->toJson() == encoded, "statistics change on a round trip");
}
