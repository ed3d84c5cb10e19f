#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class SettingsViewModel;
class StyledLabel;

// Which speech model to use, what it is like, and its automatic download.
class ModelSettingsTab : public QWidget
{
    Q_OBJECT
public:
    explicit ModelSettingsTab(SettingsViewModel& viewModel, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshDownloadMarks();

    SettingsViewModel& m_viewModel;
    QComboBox* m_model;
    QLabel* m_speed;
    QLabel* m_accuracy;
    QLabel* m_size;
    QLabel* m_multilingual;
    QCheckBox* m_autoDownload;
    StyledLabel* m_loadError;
    StyledLabel* m_pending;
};
