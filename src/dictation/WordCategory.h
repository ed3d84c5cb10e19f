#pragma once

#include "settings/SettingsEnums.h"

// The group of a vocabulary entry; its raw value is its JSON form and identity.
enum class WordCategory { name, place, technical, medical, legal, brand, other };

template <> struct EnumCases<WordCategory>
{
    static constexpr std::array<std::pair<WordCategory, const char*>, 7> table { {
        { WordCategory::name, "name" },
        { WordCategory::place, "place" },
        { WordCategory::technical, "technical" },
        { WordCategory::medical, "medical" },
        { WordCategory::legal, "legal" },
        { WordCategory::brand, "brand" },
        { WordCategory::other, "other" },
    } };
};

Q_DECLARE_METATYPE(WordCategory)
