#pragma once

#include <QWidget>

#include "settings/SettingsViewModel.h"

class AIService;
class HotkeyService;
namespace platform {
class GlobalShortcuts;
}
class QTabWidget;

// The settings window: five tabs over one view model, and "Close".
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        SettingsViewModel::Services model;
        AIService& aiService;
        HotkeyService& hotkeys;
        platform::GlobalShortcuts& shortcuts;
    };

    explicit SettingsView(Services services, QWidget* parent = nullptr);

    SettingsViewModel& viewModel() { return m_viewModel; }
    // Shows the window in front. A window that was not open opens centred over anchor while
    // anchor is on screen, else centred on the screen.
    void presentOver(const QWidget* anchor);
    QTabWidget* tabs() const { return m_tabs; }

private:
    SettingsViewModel m_viewModel;
    QTabWidget* m_tabs;
};
