/*
 * Declares the settings tab for AI clean-up, performance, silence detection, recording limits and
 * resetting all settings. It holds the settings view model and the AI service by reference and
 * keeps pointers to its child controls.
 */
#pragma once

#include <QWidget>

class AIService;
class BusySpinner;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class SettingsSection;
class SettingsSlider;
class SettingsViewModel;
class StyledLabel;
class SymbolLabel;

// AI clean-up, performance, silence detection, recording limits and "Reset All Settings".
class AdvancedSettingsTab : public QWidget
{
    Q_OBJECT
public:
    AdvancedSettingsTab(
        SettingsViewModel& viewModel, AIService& aiService, QWidget* parent = nullptr);

    void loadStoredKey();
    void saveAPIKey();
    void checkOllama();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeOllamaPanel();
    QWidget* makeClaudePanel();
    void refresh();
    void refreshSaveKey();

    // Held by reference, so the view model and the AI service must outlive the tab.
    SettingsViewModel& m_viewModel;
    AIService& m_aiService;
    // Both flags start false on every new tab.
    bool m_showAPIKey = false;
    bool m_checking = false;

    // None of these pointers is initialised here, so the constructor must set each one before any
    // other member reads it.
    QCheckBox* m_enableAI;
    QWidget* m_providerChoice;
    QButtonGroup* m_provider;
    QWidget* m_ollamaPanel;
    SymbolLabel* m_ollamaSymbol;
    StyledLabel* m_ollamaStatus;
    QPushButton* m_check;
    BusySpinner* m_checkSpinner;
    QComboBox* m_ollamaModel;
    QWidget* m_installHint;
    StyledLabel* m_pullLine;
    QWidget* m_claudePanel;
    QLineEdit* m_keyField;
    QToolButton* m_eye;
    QPushButton* m_saveKey;
    QWidget* m_keyConfigured;
    QWidget* m_keySessionOnly;
    QCheckBox* m_gpu;
    QCheckBox* m_streaming;
    QCheckBox* m_silence;
    SettingsSlider* m_threshold;
    SettingsSlider* m_duration;
    SettingsSlider* m_maxDuration;
    SettingsSlider* m_minDuration;
};
