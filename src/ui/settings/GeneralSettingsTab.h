/*
 * Declares the general settings tab, which holds the view model by reference (it must outlive the
 * tab) and the controls that refresh reloads from the settings.
 */
#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class SettingsViewModel;
class StyledLabel;

// Recording mode, language and start-up.
class GeneralSettingsTab : public QWidget
{
    Q_OBJECT
public:
    explicit GeneralSettingsTab(SettingsViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    SettingsViewModel& m_viewModel;
    QButtonGroup* m_mode;
    QComboBox* m_language;
    QCheckBox* m_translate;
    QCheckBox* m_launchAtLogin;
    QCheckBox* m_showInDock;
    // The red line under Launch at Login that shows why a change failed.
    StyledLabel* m_launchFailure;
};
