/*
 * Gives the user-facing text for the setting enums: display names for languages and model
 * variants, and descriptions for recording modes. It also gives the language code for the speech
 * model and the list of less common languages. Codes and case order come from the raw-value tables
 * in the header.
 */
#include "settings/SettingsEnums.h"

#include <algorithm>

QString displayName(TranscriptionLanguage language)
{
    switch (language) {
    case TranscriptionLanguage::english:
        return QStringLiteral("English");
    case TranscriptionLanguage::spanish:
        return QStringLiteral("Spanish");
    case TranscriptionLanguage::french:
        return QStringLiteral("French");
    case TranscriptionLanguage::german:
        return QStringLiteral("German");
    case TranscriptionLanguage::italian:
        return QStringLiteral("Italian");
    case TranscriptionLanguage::portuguese:
        return QStringLiteral("Portuguese");
    case TranscriptionLanguage::dutch:
        return QStringLiteral("Dutch");
    case TranscriptionLanguage::russian:
        return QStringLiteral("Russian");
    case TranscriptionLanguage::chinese:
        return QStringLiteral("Chinese");
    case TranscriptionLanguage::japanese:
        return QStringLiteral("Japanese");
    case TranscriptionLanguage::korean:
        return QStringLiteral("Korean");
    case TranscriptionLanguage::arabic:
        return QStringLiteral("Arabic");
    case TranscriptionLanguage::hindi:
        return QStringLiteral("Hindi");
    case TranscriptionLanguage::autoDetect:
        return QStringLiteral("Auto-detect");
    }
    // Reached only for a value outside the declared cases, such as one cast from an integer, which
    // gets an empty name.
    return {};
}

std::optional<QString> whisperCode(TranscriptionLanguage language)
{
    // Every other language gives its raw two-letter code, for example spanish gives "es".
    if (language == TranscriptionLanguage::autoDetect) return std::nullopt;
    return rawValue(language);
}

QList<TranscriptionLanguage> otherLanguages()
{
    // Built once on the first call, while the result list below is rebuilt on every call.
    static const QList<TranscriptionLanguage> common { TranscriptionLanguage::english,
        TranscriptionLanguage::spanish, TranscriptionLanguage::french,
        TranscriptionLanguage::german, TranscriptionLanguage::chinese,
        TranscriptionLanguage::japanese };
    QList<TranscriptionLanguage> result;
    // Of the 14 cases, removing auto and the six common ones leaves seven: Arabic, Dutch, Hindi,
    // Italian, Korean, Portuguese and Russian, in that order after sorting.
    for (const auto language : allCases<TranscriptionLanguage>())
        if (language != TranscriptionLanguage::autoDetect && !common.contains(language))
            result.append(language);
    // The comparison is QString's ordering by UTF-16 code units, not the locale's, and the stable
    // sort keeps table order for equal names.
    std::stable_sort(result.begin(), result.end(),
        [](auto a, auto b) { return displayName(a) < displayName(b); });
    return result;
}

QString displayName(WhisperModelVariant variant)
{
    switch (variant) {
    case WhisperModelVariant::tiny:
        return QStringLiteral("Tiny (Multilingual)");
    case WhisperModelVariant::tinyEn:
        return QStringLiteral("Tiny (English)");
    case WhisperModelVariant::base:
        return QStringLiteral("Base (Multilingual)");
    case WhisperModelVariant::baseEn:
        return QStringLiteral("Base (English)");
    case WhisperModelVariant::small:
        return QStringLiteral("Small (Multilingual)");
    case WhisperModelVariant::smallEn:
        return QStringLiteral("Small (English)");
    case WhisperModelVariant::medium:
        return QStringLiteral("Medium (Multilingual)");
    case WhisperModelVariant::mediumEn:
        return QStringLiteral("Medium (English)");
    case WhisperModelVariant::largev2:
        return QStringLiteral("Large v2");
    case WhisperModelVariant::largev3:
        return QStringLiteral("Large v3");
    case WhisperModelVariant::largev3Turbo:
        return QStringLiteral("Large v3 Turbo (Recommended)");
    }
    return {};
}

// The text shown under each mode's name; a value outside the cases gives an empty string.
QString recordingModeDescription(RecordingMode mode)
{
    switch (mode) {
    case RecordingMode::pushToTalk:
        return QStringLiteral("Hold hotkey to record, release to stop");
    case RecordingMode::toggle:
        return QStringLiteral("Press hotkey to start/stop recording");
    case RecordingMode::voiceActivated:
        return QStringLiteral("Automatically starts when voice is detected");
    }
    return {};
}
