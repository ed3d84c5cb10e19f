/*
 * Converts the settings record to and from compact JSON, one key per field, with enums stored as
 * their raw string values. Writing fails as a whole when any stored double is not finite, and
 * optional fields are left out when empty. Reading is all-or-nothing: each reader checks one key's
 * JSON type and fills the field only on success. The chain of && stops at the first missing or
 * mistyped key, so a partial record is never returned. Keys the reader does not ask for are
 * ignored.
 */
#include "dictation/SettingsData.h"

#include <cmath>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A missing key yields an undefined value, which is not a bool, so an absent required key fails
// the record just like a mistyped one. For example, "autoPasteEnabled": "true" fails because the
// value is a string.
bool readBool(const QJsonObject& o, const char* key, bool& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isBool()) return false;
    out = v.toBool();
    return true;
}

// Any JSON number passes, so a whole number such as 2 is read as 2.0. A number written as a
// string, such as "0.5", fails.
bool readDouble(const QJsonObject& o, const char* key, double& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) return false;
    out = v.toDouble();
    return true;
}

// The value must be a string that fromRawValue maps to a member of E. An unknown name fails the
// whole record rather than falling back to the field's default.
template <typename E> bool readEnum(const QJsonObject& o, const char* key, E& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) return false;
    const auto value = fromRawValue<E>(v.toString());
    if (!value) return false;
    out = *value;
    return true;
}

// Absent or null gives none; any other non-string fails the record.
bool readOptionalString(const QJsonObject& o, const char* key, std::optional<QString>& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        out = std::nullopt;
        return true;
    }
    // A number or bool here fails the record rather than being turned into text.
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

// Same absent-or-null rule as readOptionalString, but a present value is handed to a typed reader,
// which looks the key up again. For example, "aiProvider": null gives none, while "aiProvider": 5
// fails because readEnum wants a string.
template <typename T, typename Reader>
bool readOptional(const QJsonObject& o, const char* key, std::optional<T>& out, Reader reader)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        out = std::nullopt;
        return true;
    }
    // Value-initialised, and the optional is filled only after the reader succeeds, so a failed
    // read leaves no half-set value behind.
    T value {};
    if (!reader(o, key, value)) return false;
    out = value;
    return true;
}

} // namespace

// Key names here must match the ones fromJson reads, because the reader rejects any record that
// lacks a required key.
std::optional<QByteArray> SettingsData::toJson() const
{
    QJsonObject o;
    // JSON has no number form for NaN or infinity, so such a value is refused here instead of
    // being written.
    if (!std::isfinite(silenceThreshold)) return std::nullopt;
    if (!std::isfinite(silenceDuration)) return std::nullopt;
    if (!std::isfinite(minRecordingDuration)) return std::nullopt;
    if (!std::isfinite(maxRecordingDuration)) return std::nullopt;
    if (!std::isfinite(soundEffectsVolume)) return std::nullopt;
    o.insert(QStringLiteral("selectedModel"), rawValue(selectedModel));
    o.insert(QStringLiteral("autoDownloadModel"), autoDownloadModel);
    o.insert(QStringLiteral("recordingMode"), rawValue(recordingMode));
    o.insert(QStringLiteral("recordingWindowStyle"), rawValue(recordingWindowStyle));
    o.insert(QStringLiteral("silenceDetection"), silenceDetection);
    o.insert(QStringLiteral("silenceThreshold"), silenceThreshold);
    o.insert(QStringLiteral("silenceDuration"), silenceDuration);
    o.insert(QStringLiteral("minRecordingDuration"), minRecordingDuration);
    o.insert(QStringLiteral("maxRecordingDuration"), maxRecordingDuration);
    o.insert(QStringLiteral("autoPasteEnabled"), autoPasteEnabled);
    o.insert(QStringLiteral("autoCopyToClipboard"), autoCopyToClipboard);
    o.insert(QStringLiteral("addTrailingSpace"), addTrailingSpace);
    o.insert(QStringLiteral("playCompletionSound"), playCompletionSound);
    o.insert(QStringLiteral("enableSoundEffects"), enableSoundEffects);
    o.insert(QStringLiteral("soundEffectsVolume"), soundEffectsVolume);
    o.insert(QStringLiteral("autoIncreaseMicVolume"), autoIncreaseMicVolume);
    o.insert(QStringLiteral("transcriptionLanguage"), rawValue(transcriptionLanguage));
    o.insert(QStringLiteral("translateToEnglish"), translateToEnglish);
    o.insert(QStringLiteral("showFloatingWindow"), showFloatingWindow);
    o.insert(QStringLiteral("showProcessingStats"), showProcessingStats);
    o.insert(QStringLiteral("useGPUAcceleration"), useGPUAcceleration);
    o.insert(QStringLiteral("streamingTranscription"), streamingTranscription);
    o.insert(QStringLiteral("launchAtLogin"), launchAtLogin);
    o.insert(QStringLiteral("showInDock"), showInDock);
    // Optional fields are written only when set. fromJson reads an absent key as none, so an unset
    // value stays unset after a round trip.
    if (selectedInputDeviceID)
        o.insert(QStringLiteral("selectedInputDeviceID"), *selectedInputDeviceID);
    o.insert(QStringLiteral("writingStyle"), rawValue(writingStyle));
    o.insert(QStringLiteral("autoPunctuation"), autoPunctuation);
    o.insert(QStringLiteral("autoCapitalization"), autoCapitalization);
    o.insert(QStringLiteral("removeFillersWords"), removeFillersWords);
    o.insert(QStringLiteral("enableGrammarCorrection"), enableGrammarCorrection);
    o.insert(QStringLiteral("capitalizeSentences"), capitalizeSentences);
    if (enableAITextImprovement)
        o.insert(QStringLiteral("enableAITextImprovement"), *enableAITextImprovement);
    if (aiProvider) o.insert(QStringLiteral("aiProvider"), rawValue(*aiProvider));
    if (ollamaModel) o.insert(QStringLiteral("ollamaModel"), rawValue(*ollamaModel));
    if (claudeAPIKey) o.insert(QStringLiteral("claudeAPIKey"), *claudeAPIKey);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<SettingsData> SettingsData::fromJson(const QByteArray& bytes)
{
    // A syntax error gives none. So does a valid document whose top level is an array or a scalar.
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    // Starts from the record's default values. On success, every field named in the chain below
    // has been overwritten from the JSON.
    SettingsData d;
    const bool ok = readEnum(o, "selectedModel", d.selectedModel)
        && readBool(o, "autoDownloadModel", d.autoDownloadModel)
        && readEnum(o, "recordingMode", d.recordingMode)
        && readEnum(o, "recordingWindowStyle", d.recordingWindowStyle)
        && readBool(o, "silenceDetection", d.silenceDetection)
        && readDouble(o, "silenceThreshold", d.silenceThreshold)
        && readDouble(o, "silenceDuration", d.silenceDuration)
        && readDouble(o, "minRecordingDuration", d.minRecordingDuration)
        && readDouble(o, "maxRecordingDuration", d.maxRecordingDuration)
        && readBool(o, "autoPasteEnabled", d.autoPasteEnabled)
        && readBool(o, "autoCopyToClipboard", d.autoCopyToClipboard)
        && readBool(o, "addTrailingSpace", d.addTrailingSpace)
        && readBool(o, "playCompletionSound", d.playCompletionSound)
        && readBool(o, "enableSoundEffects", d.enableSoundEffects)
        && readDouble(o, "soundEffectsVolume", d.soundEffectsVolume)
        && readBool(o, "autoIncreaseMicVolume", d.autoIncreaseMicVolume)
        && readEnum(o, "transcriptionLanguage", d.transcriptionLanguage)
        && readBool(o, "translateToEnglish", d.translateToEnglish)
        && readBool(o, "showFloatingWindow", d.showFloatingWindow)
        && readBool(o, "showProcessingStats", d.showProcessingStats)
        && readBool(o, "useGPUAcceleration", d.useGPUAcceleration)
        && readBool(o, "streamingTranscription", d.streamingTranscription)
        && readBool(o, "launchAtLogin", d.launchAtLogin) && readBool(o, "showInDock", d.showInDock)
        && readOptionalString(o, "selectedInputDeviceID", d.selectedInputDeviceID)
        && readEnum(o, "writingStyle", d.writingStyle)
        && readBool(o, "autoPunctuation", d.autoPunctuation)
        && readBool(o, "autoCapitalization", d.autoCapitalization)
        && readBool(o, "removeFillersWords", d.removeFillersWords)
        && readBool(o, "enableGrammarCorrection", d.enableGrammarCorrection)
        && readBool(o, "capitalizeSentences", d.capitalizeSentences)
        && readOptional<bool>(o, "enableAITextImprovement", d.enableAITextImprovement, readBool)
        && readOptional<AIProvider>(o, "aiProvider", d.aiProvider, readEnum<AIProvider>)
        && readOptional<OllamaModel>(o, "ollamaModel", d.ollamaModel, readEnum<OllamaModel>)
        && readOptionalString(o, "claudeAPIKey", d.claudeAPIKey);
    if (!ok) return std::nullopt;
    return d;
}
