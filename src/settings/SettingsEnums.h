/*
 * Declares the setting enumerations and gives each one a table that pairs every case with its raw
 * string. rawValue, fromRawValue, allCases and qHash all scan that table in order, so the table
 * fixes both the text of each case and the order of allCases. A case added to an enum needs a
 * table entry with a matching count, or it gets no raw value and cannot be parsed.
 */
#pragma once

#include <array>
#include <optional>
#include <utility>

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

// The setting enumerations. Each case has a fixed raw value that is also its JSON form and
// identity; making a value from text succeeds only for an exact match.

enum class RecordingMode { pushToTalk, toggle, voiceActivated };
enum class RecordingWindowStyle { classic, mini, none };
enum class WritingStyle { verbatim, clean, professional, formal, casual, veryCasual, technical };
enum class TranscriptionLanguage {
    english,
    spanish,
    french,
    german,
    italian,
    portuguese,
    dutch,
    russian,
    chinese,
    japanese,
    korean,
    arabic,
    hindi,
    autoDetect
};
enum class WhisperModelVariant {
    tiny,
    tinyEn,
    base,
    baseEn,
    small,
    smallEn,
    medium,
    mediumEn,
    largev2,
    largev3,
    largev3Turbo
};
enum class AIProvider { ollama, claude };
enum class OllamaModel { phi3, gemma2b, gemma, llama32_1b, llama32_3b, qwen25_15b, qwen25_3b };

template <typename E> struct EnumCases;

// N is the entry count and sets the size of the array that holds the pairs.
#define QUILLMAR_ENUM_CASES(E, N, ...)                                                             \
    template <> struct EnumCases<E>                                                                \
    {                                                                                              \
        static constexpr std::array<std::pair<E, const char*>, N> table { { __VA_ARGS__ } };       \
    };

// These strings are the stored JSON form, so changing one stops settings that were saved with the
// old text from parsing.
QUILLMAR_ENUM_CASES(RecordingMode, 3, { RecordingMode::pushToTalk, "Push to Talk" },
    { RecordingMode::toggle, "Toggle" }, { RecordingMode::voiceActivated, "Voice Activated" })
QUILLMAR_ENUM_CASES(RecordingWindowStyle, 3, { RecordingWindowStyle::classic, "Classic" },
    { RecordingWindowStyle::mini, "Mini" }, { RecordingWindowStyle::none, "None" })
QUILLMAR_ENUM_CASES(WritingStyle, 7, { WritingStyle::verbatim, "Verbatim" },
    { WritingStyle::clean, "Clean" }, { WritingStyle::professional, "Professional" },
    { WritingStyle::formal, "Formal" }, { WritingStyle::casual, "Casual" },
    { WritingStyle::veryCasual, "Very Casual" }, { WritingStyle::technical, "Technical" })
QUILLMAR_ENUM_CASES(TranscriptionLanguage, 14, { TranscriptionLanguage::english, "en" },
    { TranscriptionLanguage::spanish, "es" }, { TranscriptionLanguage::french, "fr" },
    { TranscriptionLanguage::german, "de" }, { TranscriptionLanguage::italian, "it" },
    { TranscriptionLanguage::portuguese, "pt" }, { TranscriptionLanguage::dutch, "nl" },
    { TranscriptionLanguage::russian, "ru" }, { TranscriptionLanguage::chinese, "zh" },
    { TranscriptionLanguage::japanese, "ja" }, { TranscriptionLanguage::korean, "ko" },
    { TranscriptionLanguage::arabic, "ar" }, { TranscriptionLanguage::hindi, "hi" },
    { TranscriptionLanguage::autoDetect, "auto" })
QUILLMAR_ENUM_CASES(WhisperModelVariant, 11, { WhisperModelVariant::tiny, "tiny" },
    { WhisperModelVariant::tinyEn, "tiny.en" }, { WhisperModelVariant::base, "base" },
    { WhisperModelVariant::baseEn, "base.en" }, { WhisperModelVariant::small, "small" },
    { WhisperModelVariant::smallEn, "small.en" }, { WhisperModelVariant::medium, "medium" },
    { WhisperModelVariant::mediumEn, "medium.en" }, { WhisperModelVariant::largev2, "large-v2" },
    { WhisperModelVariant::largev3, "large-v3" },
    { WhisperModelVariant::largev3Turbo, "large-v3-turbo" })
QUILLMAR_ENUM_CASES(
    AIProvider, 2, { AIProvider::ollama, "Ollama (Local)" }, { AIProvider::claude, "Claude API" })
QUILLMAR_ENUM_CASES(OllamaModel, 7, { OllamaModel::phi3, "phi3" },
    { OllamaModel::gemma2b, "gemma:2b" }, { OllamaModel::gemma, "gemma" },
    { OllamaModel::llama32_1b, "llama3.2:1b" }, { OllamaModel::llama32_3b, "llama3.2:3b" },
    { OllamaModel::qwen25_15b, "qwen2.5:1.5b" }, { OllamaModel::qwen25_3b, "qwen2.5:3b" })

#undef QUILLMAR_ENUM_CASES

template <typename E> QString rawValue(E value)
{
    // A linear scan of the table; a value with no entry gives an empty string.
    for (const auto& [item, raw] : EnumCases<E>::table)
        if (item == value) return QString::fromUtf8(raw);
    return {};
}

// The identity of a value is its raw value.
template <typename E> QString enumId(E value)
{
    return rawValue(value);
}

template <typename E> std::optional<E> fromRawValue(const QString& text)
{
    // The match is exact and case-sensitive, so "toggle" does not match "Toggle" and gives no
    // value.
    for (const auto& [item, raw] : EnumCases<E>::table)
        if (text == QLatin1String(raw)) return item;
    return std::nullopt;
}

template <typename E> QList<E> allCases()
{
    QList<E> cases;
    // Cases come out in table order, which is declaration order for every table here.
    for (const auto& entry : EnumCases<E>::table)
        cases.append(entry.first);
    return cases;
}

// The constraint limits this qHash to types that have an EnumCases table, so it applies to no
// other type.
template <typename E>
requires requires
{
    EnumCases<E>::table;
}
size_t qHash(E value, size_t seed = 0)
{
    // Hashes the raw string, so equal values hash alike, and the seed is passed through.
    return ::qHash(rawValue(value), seed);
}

QString displayName(TranscriptionLanguage language);
// The language handed to the speech model; none lets the model detect it.
std::optional<QString> whisperCode(TranscriptionLanguage language);
// Every language but auto and the six common ones, sorted by display name; computed each call.
QList<TranscriptionLanguage> otherLanguages();

QString displayName(WhisperModelVariant variant);
// The line under a recording mode's name wherever the user picks one.
QString recordingModeDescription(RecordingMode mode);
// The model name is the raw value itself, for example largev3Turbo gives "large-v3-turbo".
inline QString modelName(WhisperModelVariant variant)
{
    return rawValue(variant);
}

// Registering the enums as metatypes lets them be stored in QVariant.
Q_DECLARE_METATYPE(RecordingMode)
Q_DECLARE_METATYPE(RecordingWindowStyle)
Q_DECLARE_METATYPE(WritingStyle)
Q_DECLARE_METATYPE(TranscriptionLanguage)
Q_DECLARE_METATYPE(WhisperModelVariant)
Q_DECLARE_METATYPE(AIProvider)
Q_DECLARE_METATYPE(OllamaModel)
