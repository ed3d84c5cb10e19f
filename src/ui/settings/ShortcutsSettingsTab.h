/*
 * Declares the shortcuts tab. resetShortcuts is public, so it can be called outside the button
 * too, and the hotkey service is held by reference, so it must outlive the tab.
 */
#pragma once

#include <QWidget>

class HotkeyService;
class ShortcutRecorder;

namespace platform {
class GlobalShortcuts;
}

// The three global shortcuts and their reset.
class ShortcutsSettingsTab : public QWidget
{
    Q_OBJECT
public:
    ShortcutsSettingsTab(
        platform::GlobalShortcuts& shortcuts, HotkeyService& hotkeys, QWidget* parent = nullptr);

    void resetShortcuts();

private:
    HotkeyService& m_hotkeys;
};
