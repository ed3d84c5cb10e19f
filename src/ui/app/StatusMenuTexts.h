#pragma once

#include <QString>

#include "settings/SettingsEnums.h"
#include "dictation/TranscriptionState.h"

// The fixed texts of the status menu and the shell's log lines.
namespace StatusMenuTexts {

inline const QString openApp = QStringLiteral("Open Quillmar");
inline const QString checkForUpdates = QStringLiteral("Check for Updates...");
// In place of the update check in a build made without a release feed.
inline const QString noUpdateFeed = QStringLiteral("No Update Feed in This Build");
inline const QString noModelLoaded = QStringLiteral("No model loaded");
inline const QString downloadingModel = QStringLiteral("Downloading model...");
// A model read from disk is not downloaded: these name what happens.
inline const QString loadingModel = QStringLiteral("Loading model...");
inline const QString recording = QStringLiteral("Recording...");
inline const QString transcribing = QStringLiteral("Transcribing...");
inline const QString loadFailed = QStringLiteral("Load failed");
// The record item's texts as written for another desktop; LinuxWording gives what the menu
// shows, with the shortcut as set.
inline const QString startRecording = QStringLiteral("Start Recording (⌃⇧Space)");
inline const QString stopRecording = QStringLiteral("Stop Recording (⌃⇧Space)");
inline const QString processing = QStringLiteral("Processing...");
inline const QString languages = QStringLiteral("Languages");
inline const QString downloadAndLoad = QStringLiteral("Download & Load Model");
inline const QString downloading = QStringLiteral("Downloading...");
inline const QString loading = QStringLiteral("Loading...");
inline const QString modelLoaded = QStringLiteral("Model Loaded");
inline const QString selectModel = QStringLiteral("Select Model");
inline const QString settings = QStringLiteral("Settings...");
inline const QString quit = QStringLiteral("Quit Quillmar");
inline const QString autoDetect = QStringLiteral("🌐 Auto-detect");

// The load item is found by this tag.
constexpr int loadModelTag = 101;

// Regional-indicator flag of the country that stands for the language; empty for auto.
QString flag(TranscriptionLanguage language);
// "English 🇺🇸"; the globe title for auto.
QString languageTitle(TranscriptionLanguage language);
// The four models the menu offers, in menu order.
QList<WhisperModelVariant> menuModels();
// The status line for a model: its display name, or "No model loaded".
QString modelStatus(const std::optional<WhisperModelVariant>& loaded);
// The error's user text, or "Unknown error" when it has none.
QString errorText(const TranscriptionError& error);
// The state written out for the log: its case name, with the value of the cases that carry one.
QString describe(const TranscriptionState& state);
QString describe(const TranscriptionError& error);
// The first 50 characters followed by "...", whatever the length.
QString preview(const QString& text);

} // namespace StatusMenuTexts
