/*
 * Holds the fixed labels shown for each speech-model variant and the model library's category
 * filter. Each label getter looks up its variant's row in one table, and the download limit is
 * parsed from the size label instead of being stored twice. models() walks every variant and keeps
 * those that belongs() admits to the category.
 */
#include "models/ModelCatalogue.h"

#include <QStringList>

namespace {

// One table row; the C strings become QString only when a label is read.
struct Entry
{
    WhisperModelVariant variant;
    const char* size;
    const char* speed;
    const char* accuracy;
};

// One row per variant; twins (tiny and tiny.en, ...) share their labels.
constexpr Entry kEntries[] = {
    { WhisperModelVariant::tiny, "~40 MB", "Ultra Fast", "Basic" },
    { WhisperModelVariant::tinyEn, "~40 MB", "Ultra Fast", "Basic" },
    { WhisperModelVariant::base, "~75 MB", "Very Fast", "Good" },
    { WhisperModelVariant::baseEn, "~75 MB", "Very Fast", "Good" },
    { WhisperModelVariant::small, "~250 MB", "Fast", "Better" },
    { WhisperModelVariant::smallEn, "~250 MB", "Fast", "Better" },
    { WhisperModelVariant::medium, "~750 MB", "Moderate", "High" },
    { WhisperModelVariant::mediumEn, "~750 MB", "Moderate", "High" },
    { WhisperModelVariant::largev2, "~1.5 GB", "Slow", "Very High" },
    { WhisperModelVariant::largev3, "~1.5 GB", "Slow", "Best" },
    { WhisperModelVariant::largev3Turbo, "~800 MB", "Fast", "Best" },
};

// A linear search of the table; a variant with no row falls back to the first row's labels.
const Entry& entry(WhisperModelVariant variant)
{
    for (const auto& candidate : kEntries)
        if (candidate.variant == variant) return candidate;
    return kEntries[0];
}

// Medium and large-v2/v3 only; large-v3 turbo is left out, so it counts as fast here and belongs()
// also adds it to accurate.
bool isLarge(WhisperModelVariant variant)
{
    using V = WhisperModelVariant;
    return variant == V::medium || variant == V::mediumEn || variant == V::largev2
        || variant == V::largev3;
}

bool belongs(WhisperModelVariant variant, ModelCategory category)
{
    using V = WhisperModelVariant;
    switch (category) {
    case ModelCategory::all:
        return true;
    case ModelCategory::recommended:
        return variant == V::small || variant == V::largev3Turbo;
    case ModelCategory::fast:
        return !isLarge(variant);
    case ModelCategory::accurate:
        return isLarge(variant) || variant == V::largev3Turbo;
    case ModelCategory::english:
        return !modelIsMultilingual(variant);
    case ModelCategory::multilingual:
        return modelIsMultilingual(variant);
    }
    // Reached only for a value that is none of the enumerators.
    return false;
}

} // namespace

QString modelSizeLabel(WhisperModelVariant variant)
{
    return QString::fromUtf8(entry(variant).size);
}

qint64 modelDownloadLimit(WhisperModelVariant variant)
{
    // "~40 MB", "~1.5 GB": the label is the one place the sizes are written.
    const QStringList parts = modelSizeLabel(variant).remove(u'~').split(u' ');
    const double amount = parts.value(0).toDouble();
    const double unit = parts.value(1) == QStringLiteral("GB") ? 1e9 : 1e6;
    // Example: "~1.5 GB" becomes "1.5" and "GB", giving 1.5 × 1e9 × 1.5 = 2 250 000 000 bytes;
    // "~40 MB" gives 40 × 1e6 × 1.5 = 60 000 000. Any unit other than "GB" counts as MB.
    return qint64(amount * unit * 1.5);
}

QString modelSpeedLabel(WhisperModelVariant variant)
{
    return QString::fromUtf8(entry(variant).speed);
}

QString modelAccuracyLabel(WhisperModelVariant variant)
{
    return QString::fromUtf8(entry(variant).accuracy);
}

bool modelIsMultilingual(WhisperModelVariant variant)
{
    // Decided by the variant's raw value alone: any raw value ending in ".en" is English-only.
    return !rawValue(variant).endsWith(QLatin1String(".en"));
}

bool modelIsRecommended(WhisperModelVariant variant)
{
    return variant == WhisperModelVariant::largev3Turbo;
}

QList<WhisperModelVariant> models(ModelCategory category)
{
    QList<WhisperModelVariant> result;
    for (const WhisperModelVariant variant : allCases<WhisperModelVariant>())
        if (belongs(variant, category)) result.append(variant);
    return result;
}
