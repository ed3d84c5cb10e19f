#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "settings/SettingsEnums.h"

// What the user reads about a speech-model variant when choosing one. Fixed texts: none of
// them depends on whether a model is downloaded, selected or loaded.
QString modelSizeLabel(WhisperModelVariant variant);
QString modelSpeedLabel(WhisperModelVariant variant);
QString modelAccuracyLabel(WhisperModelVariant variant);
// The most a download of the variant's file may bring: its size label with room to spare
// (half as much again), so that a server sending without end is stopped.
qint64 modelDownloadLimit(WhisperModelVariant variant);
// False for the English-only variants (".en").
bool modelIsMultilingual(WhisperModelVariant variant);
bool modelIsRecommended(WhisperModelVariant variant);

// The model library's filter. The raw value is the chip's title and the identity.
enum class ModelCategory { all, recommended, fast, accurate, english, multilingual };

template <> struct EnumCases<ModelCategory>
{
    static constexpr std::array<std::pair<ModelCategory, const char*>, 6> table { {
        { ModelCategory::all, "All" },
        { ModelCategory::recommended, "Recommended" },
        { ModelCategory::fast, "Fast" },
        { ModelCategory::accurate, "Accurate" },
        { ModelCategory::english, "English Only" },
        { ModelCategory::multilingual, "Multilingual" },
    } };
};

// The variants of a category, in the variants' declaration order.
QList<WhisperModelVariant> models(ModelCategory category);

Q_DECLARE_METATYPE(ModelCategory)
