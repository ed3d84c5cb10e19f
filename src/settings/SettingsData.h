#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "settings/SettingsEnums.h"

// The stored form of the settings: the same 35 fields as plain values.
struct SettingsData
{
    WhisperModelVariant selectedModel = WhisperModelVariant::base;
    bool autoDownloadModel = true;
    RecordingMode recordingMode = RecordingMode::toggle;
    RecordingWindowStyle recordingWindowStyle = RecordingWindowStyle::mini;
    bool silenceDetection = false;
    double silenceThreshold = -40.0;
    double silenceDuration = 2.0;
    double minRecordingDuration = 0.5;
    double maxRecordingDuration = 300.0;
    bool autoPasteEnabled = true;
    bool autoCopyToClipboard = true;
    bool addTrailingSpace = true;
    bool playCompletionSound = true;
    bool enableSoundEffects = true;
    double soundEffectsVolume = 0.7;
    bool autoIncreaseMicVolume = false;
    TranscriptionLanguage transcriptionLanguage = TranscriptionLanguage::english;
    bool translateToEnglish = false;
    bool showFloatingWindow = true;
    bool showProcessingStats = false;
    bool useGPUAcceleration = true;
    bool streamingTranscription = false;
    bool launchAtLogin = false;
    bool showInDock = true;
    std::optional<QString> selectedInputDeviceID = std::nullopt;
    WritingStyle writingStyle = WritingStyle::clean;
    bool autoPunctuation = true;
    bool autoCapitalization = true;
    bool removeFillersWords = true;
    bool enableGrammarCorrection = false;
    bool capitalizeSentences = true;
    std::optional<bool> enableAITextImprovement = std::nullopt;
    std::optional<AIProvider> aiProvider = std::nullopt;
    std::optional<OllamaModel> ollamaModel = std::nullopt;
    std::optional<QString> claudeAPIKey = std::nullopt;

    // Compact JSON; fails (no value) when a number is not finite.
    std::optional<QByteArray> toJson() const;
    // Strict: every required member with the right JSON type, enums by exact raw value.
    static std::optional<SettingsData> fromJson(const QByteArray& bytes);
};
