#pragma once

#include <QWidget>

class KeyboardShortcutsSection;
class LanguageSettingsSection;
class RecordingModeSection;
class RecordingWindowStyleSection;
class LaunchAtLogin;
class StartupOptionsSection;
class UserSettings;

namespace platform {
class GlobalShortcuts;
}

// The Configuration page: the global shortcuts, the recording window and mode, the language
// and the start-up options in one scrolling column. Every choice is stored at once; the page
// keeps nothing of its own.
class ConfigurationView : public QWidget
{
    Q_OBJECT
public:
    ConfigurationView(UserSettings& settings, LaunchAtLogin& launchAtLogin,
        platform::GlobalShortcuts& shortcuts, QWidget* parent = nullptr);

    KeyboardShortcutsSection* shortcutsSection() const { return m_shortcuts; }
    RecordingWindowStyleSection* windowStyleSection() const { return m_windowStyle; }
    RecordingModeSection* recordingModeSection() const { return m_mode; }
    LanguageSettingsSection* languageSection() const { return m_language; }
    StartupOptionsSection* startupSection() const { return m_startup; }

private:
    KeyboardShortcutsSection* m_shortcuts;
    RecordingWindowStyleSection* m_windowStyle;
    RecordingModeSection* m_mode;
    LanguageSettingsSection* m_language;
    StartupOptionsSection* m_startup;
};
