#pragma once

#include <optional>

#include <QString>

#include "dictation/TranscriptionState.h"
#include "settings/SettingsEnums.h"
#include "ui/kit/CardFrame.h"
#include "platform/KeyCombination.h"

class BusySpinner;
class DictationControl;
class Pill;
class QProgressBar;
class ProminentButton;
class StyledLabel;
class SymbolLabel;
class UserSettings;

// The Home page's first card: what the dictation engine is doing in one glance (state,
// model loading and its progress, the last error with a retry), redrawn whenever the view
// model announces a change.
class StatusCard : public CardFrame
{
    Q_OBJECT
public:
    // What the card reads of the view model and the settings.
    struct Inputs
    {
        TranscriptionState state;
        bool isModelLoading = false;
        bool isReady = false;
        double modelLoadingProgress = 0;
        std::optional<WhisperModelVariant> loadedModel;
        WhisperModelVariant selectedModel = WhisperModelVariant::base;
        // The main shortcut as set (none: cleared); Ctrl+Shift+Space unless told.
        std::optional<platform::KeyCombination> shortcut = platform::KeyCombination { 49,
            platform::KeyCombination::controlKey | platform::KeyCombination::shiftKey };
        // What the running load brings in (none: the selected model), and whether it
        // downloads it or reads it from disk.
        std::optional<WhisperModelVariant> loadingModel {};
        bool isFetchingModel = true;
    };
    // What the card shows for those inputs.
    struct Status
    {
        NamedColor colour = NamedColor::orange;
        QString title;
        QString subtitle;
        bool showsSpinner = false;
        // "42%", while loading with some progress.
        std::optional<QString> percentText;
        // The error section: the error's text, and whether "Retry Download" is offered.
        bool showsErrorSection = false;
        QString errorText;
        bool offersRetry = false;
        bool showsLoadingSection = false;
        // While the model in use stays ready: what the load is doing ("Loading Small...").
        QString loadingText;
        // The first-download caption, only while a model is fetched.
        bool showsDownloadCaption = false;
        // The model footer with the ready badge.
        bool showsModelFooter = false;
        QString modelFooterText;
    };

    static Status status(const Inputs& inputs);

    StatusCard(DictationControl& dictation, UserSettings& settings, QWidget* parent = nullptr);

    const Status& currentStatus() const { return m_status; }

private:
    void refresh();

    DictationControl& m_dictation;
    UserSettings& m_settings;
    Status m_status;
    class Indicator;
    Indicator* m_indicator;
    StyledLabel* m_title;
    StyledLabel* m_subtitle;
    StyledLabel* m_loadingText;
    StyledLabel* m_downloadCaption;
    BusySpinner* m_spinner;
    StyledLabel* m_percent;
    QWidget* m_loadingIndicator;
    QWidget* m_errorSection;
    StyledLabel* m_errorText;
    ProminentButton* m_retry;
    QWidget* m_loadingSection;
    QProgressBar* m_progress;
    QWidget* m_modelFooter;
    StyledLabel* m_modelName;
};
