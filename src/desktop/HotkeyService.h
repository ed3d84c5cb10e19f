#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "platform/KeyCombination.h"

class UserSettings;

namespace platform {
class AccessibilityQuery;
class GlobalShortcuts;
} // namespace platform

// Turns the three global shortcuts into the dictation's start, stop, toggle and cancel
// callbacks, by recording mode. Key events are handled on the main thread, one queued
// handling per event, in event order.
class HotkeyService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isHotkeyPressed READ isHotkeyPressed NOTIFY isHotkeyPressedChanged)
    Q_PROPERTY(bool isPushToTalkActive READ isPushToTalkActive NOTIFY isPushToTalkActiveChanged)
public:
    static inline const QString pushToTalk = QStringLiteral("pushToTalk");
    static inline const QString toggleRecording = QStringLiteral("toggleRecording");
    static inline const QString cancelRecording = QStringLiteral("cancelRecording");

    static platform::KeyCombination defaultCombination(const QString& name);

    HotkeyService(platform::GlobalShortcuts& shortcuts, UserSettings& settings,
        platform::AccessibilityQuery& accessibility, QObject* parent = nullptr);

    bool isHotkeyPressed() const { return m_isHotkeyPressed; }
    bool isPushToTalkActive() const { return m_isPushToTalkActive; }

    // Installed once by the dictation view model.
    std::function<void()> onRecordingStart;
    std::function<void()> onRecordingStop;
    std::function<void()> onRecordingToggle;
    std::function<void()> onRecordingCancel;

    void resetToDefaults();

    // The combination the name answers to now; none once the user has cleared it (nothing is
    // grabbed then). Texts that tell the user what to press show this.
    std::optional<platform::KeyCombination> combination(const QString& name) const;

    // A bare-key cancel shortcut (Escape) would take that key from every application, so
    // it is registered only while a dictation is recording or processing. The view model
    // reports that here on every state change.
    void setDictationActive(bool active);

signals:
    void isHotkeyPressedChanged(bool value);
    void isPushToTalkActiveChanged(bool value);
    // A name's combination was stored anew.
    void combinationChanged(const QString& name);

private:
    void storeDefaults();
    void registerHandlers();
    void updateCancelRegistration();
    void handleToggleRecording();
    void handleCancel();
    void handleMainShortcutKeyDown();
    void handleMainShortcutKeyUp();
    void setHotkeyPressed(bool value);
    void setPushToTalkActive(bool value);

    platform::GlobalShortcuts& m_shortcuts;
    UserSettings& m_settings;
    bool m_isHotkeyPressed = false;
    bool m_isPushToTalkActive = false;
    bool m_dictationActive = false;
};
