/*
 * Declares the output settings tab, which holds the view model by reference (it must outlive the
 * tab) and the switches and warning row that refresh keeps in step with the settings.
 */
#pragma once

#include <QWidget>

class QCheckBox;
class SettingsViewModel;

// Clipboard, auto-paste (with the Accessibility warning) and feedback.
class OutputSettingsTab : public QWidget
{
    Q_OBJECT
public:
    explicit OutputSettingsTab(SettingsViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    SettingsViewModel& m_viewModel;
    QCheckBox* m_copy;
    QCheckBox* m_trailingSpace;
    QCheckBox* m_autoPaste;
    QWidget* m_accessibilityWarning;
    QCheckBox* m_sound;
    QCheckBox* m_stats;
};
