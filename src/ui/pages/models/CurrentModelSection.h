#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "dictation/TranscriptionState.h"
#include "settings/SettingsEnums.h"

class BusySpinner;
class CardFrame;
class DictationControl;
class Pill;
class ProminentButton;
class QProgressBar;
class QPushButton;
class StyledLabel;
class SymbolLabel;
class UserSettings;

// The Models page's "Current Model" card: the ready model with the chosen variant's speed and
// accuracy, the running load with its progress and a Cancel button, or a "Load Model" button.
class CurrentModelSection : public QWidget
{
    Q_OBJECT
public:
    enum class Phase { ready, loading, idle };

    struct Inputs
    {
        bool isReady = false;
        bool isModelLoading = false;
        double progress = 0;
        QString statusMessage;
        std::optional<WhisperModelVariant> loadedModel;
        WhisperModelVariant selectedModel = WhisperModelVariant::base;
        TranscriptionState state;
        // The last load's failure, also when the model before it stays in use.
        std::optional<TranscriptionError> loadError;
        // What the running load brings in, and whether it downloads it first.
        std::optional<WhisperModelVariant> loadingModel;
        bool isFetching = false;
    };
    struct Status
    {
        Phase phase = Phase::idle;
        QString headline;
        // Ready: the labels of the model in use.
        QString speedBadge;
        QString accuracyBadge;
        // Loading: the status line (naming the model it brings in), and the percent ("45%")
        // or none for the spinner.
        QString loadingText;
        std::optional<QString> percentText;
        // Loading: how long it may take; said for a download only.
        QString patienceText;
        // Idle after a failed load: what failed.
        QString errorText;
        // A load runs: its panel shows, also beside the model in use.
        bool showsLoadingPanel = false;
        // The chosen model differs from the one in use and is not loading.
        QString pendingText;
    };

    static Status status(const Inputs& inputs);
    // "45%" while 0 < progress < 1; none otherwise (the spinner and "Starting...").
    static std::optional<QString> progressText(double progress);

    CurrentModelSection(
        DictationControl& dictation, UserSettings& settings, QWidget* parent = nullptr);

    const Status& currentStatus() const { return m_status; }

private:
    void refresh();

    DictationControl& m_dictation;
    UserSettings& m_settings;
    Status m_status;
    CardFrame* m_iconTile;
    SymbolLabel* m_icon;
    StyledLabel* m_headline;
    QWidget* m_badges;
    Pill* m_speed;
    Pill* m_accuracy;
    StyledLabel* m_hint;
    StyledLabel* m_pending;
    StyledLabel* m_error;
    QWidget* m_loadingPanel;
    StyledLabel* m_loadingText;
    QProgressBar* m_progress;
    StyledLabel* m_percent;
    StyledLabel* m_patience;
    QWidget* m_starting;
    QPushButton* m_cancel;
    ProminentButton* m_load;
};
