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
    QTabWidget* tabs() const { return m_tabs; }

private:
    SettingsViewModel m_viewModel;
    QTabWidget* m_tabs;
};
