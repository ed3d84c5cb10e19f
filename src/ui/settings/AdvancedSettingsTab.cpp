#include "ui/settings/AdvancedSettingsTab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/LinuxWording.h"
#include "dictation/AIService.h"
#include "settings/SettingsViewModel.h"
#include "settings/UserSettings.h"
#include "ui/kit/BusySpinner.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/Theme.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/settings/SettingsSection.h"
#include "ui/settings/SettingsSlider.h"

namespace {

QString providerDetail(AIProvider provider)
{
    switch (provider) {
    case AIProvider::ollama:
        return LinuxWording::text(u"Free, runs locally on your Mac");
    case AIProvider::claude:
        return QStringLiteral("Cloud API, requires API key");
    }
    return QString();
}

struct OllamaModelText
{
    OllamaModel model;
    const char* title;
    const char* detail;
};

constexpr OllamaModelText kOllamaModels[] = {
    { OllamaModel::phi3, "Phi-3 (3.8B)", "~2.3 GB - Best balance" },
    { OllamaModel::gemma2b, "Gemma 2B", "~1.7 GB - Fast" },
    { OllamaModel::gemma, "Gemma (7B)", "~5 GB - More accurate" },
    { OllamaModel::llama32_1b, "Llama 3.2 (1B)", "~1.3 GB - Fastest" },
    { OllamaModel::llama32_3b, "Llama 3.2 (3B)", "~2 GB - Good balance" },
    { OllamaModel::qwen25_15b, "Qwen 2.5 (1.5B)", "~1.1 GB - Very fast" },
    { OllamaModel::qwen25_3b, "Qwen 2.5 (3B)", "~2 GB - Recommended" },
};

// A radio choice: its title and, under it, the detail in the caption style.
QWidget* choice(QButtonGroup* group, int id, const QString& title, const QString& detail,
    const QString& objectName)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* radio = new QRadioButton(title);
    radio->setObjectName(objectName);
    Theme::setOnCard(radio);
    group->addButton(radio, id);
    column->addWidget(radio);
    auto* caption = new StyledLabel(detail, TextStyle::caption, NamedColor::secondary);
    caption->setContentsMargins(22, 0, 0, 0);
    column->addWidget(caption);
    return box;
}

} // namespace

AdvancedSettingsTab::AdvancedSettingsTab(
    SettingsViewModel& viewModel, AIService& aiService, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_aiService(aiService)
    , m_provider(new QButtonGroup(this))
{
    UserSettings& settings = viewModel.settings();
    auto* column = settingsTabColumn(this);

    auto* ai = new SettingsSection(QStringLiteral("AI Text Improvement"));
    m_enableAI = ai->addSwitch(
        QStringLiteral("Enable AI text cleanup"), QStringLiteral("enableAITextImprovement"));
    m_providerChoice = new QWidget;
    auto* providerRow = new QHBoxLayout(m_providerChoice);
    providerRow->setContentsMargins(0, 0, 0, 0);
    providerRow->addWidget(new QLabel(QStringLiteral("Provider")), 0, Qt::AlignTop);
    auto* providers = new QVBoxLayout;
    const auto providerCases = allCases<AIProvider>();
    for (int i = 0; i < providerCases.size(); ++i)
        providers->addWidget(choice(m_provider, i, rawValue(providerCases[i]),
            providerDetail(providerCases[i]), QStringLiteral("provider-") + QString::number(i)));
    providerRow->addLayout(providers, 1);
    ai->rows()->addWidget(m_providerChoice);
    m_ollamaPanel = makeOllamaPanel();
    ai->rows()->addWidget(m_ollamaPanel);
    m_claudePanel = makeClaudePanel();
    ai->rows()->addWidget(m_claudePanel);
    ai->setFooter(QStringLiteral("Uses AI to improve transcription quality with proper "
                                 "formatting, punctuation, and grammar. Ollama runs locally "
                                 "and is free."));
    column->addWidget(ai);

    auto* performance = new SettingsSection(QStringLiteral("Performance"));
    m_gpu = performance->addSwitch(
        LinuxWording::text(u"Use GPU acceleration (ANE)"), QStringLiteral("useGPUAcceleration"));
    m_streaming = performance->addSwitch(
        QStringLiteral("Enable streaming transcription"), QStringLiteral("streamingTranscription"));
    column->addWidget(performance);

    auto* silence = new SettingsSection(QStringLiteral("Silence Detection"));
    m_silence = silence->addSwitch(
        QStringLiteral("Auto-stop on silence"), QStringLiteral("silenceDetection"));
    m_threshold = new SettingsSlider(QStringLiteral("Threshold"),
        { -60, -20, 5, [](double v) { return wholeText(v, QStringLiteral(" dB")); } });
    m_threshold->setObjectName(QStringLiteral("silenceThreshold"));
    m_duration = new SettingsSlider(QStringLiteral("Duration"),
        { 0.5, 5.0, 0.5, [](double v) { return tenthsText(v, QStringLiteral("s")); } });
    m_duration->setObjectName(QStringLiteral("silenceDuration"));
    silence->rows()->addWidget(m_threshold);
    silence->rows()->addWidget(m_duration);
    column->addWidget(silence);

    auto* limits = new SettingsSection(QStringLiteral("Recording Limits"));
    m_maxDuration = new SettingsSlider(QStringLiteral("Max Duration"),
        { 30, 600, 30, [](double v) { return wholeText(v, QStringLiteral("s")); } });
    m_maxDuration->setObjectName(QStringLiteral("maxRecordingDuration"));
    m_minDuration = new SettingsSlider(QStringLiteral("Min Duration"),
        { 0.1, 2.0, 0.1, [](double v) { return tenthsText(v, QStringLiteral("s")); } });
    m_minDuration->setObjectName(QStringLiteral("minRecordingDuration"));
    limits->rows()->addWidget(m_maxDuration);
    limits->rows()->addWidget(m_minDuration);
    column->addWidget(limits);

    auto* reset = new SettingsSection;
    auto* resetAll = new QPushButton(QStringLiteral("Reset All Settings"));
    resetAll->setObjectName(QStringLiteral("resetAllSettings"));
    resetAll->setStyleSheet(QStringLiteral("QPushButton { color: %1; }")
                                .arg(Theme::css(Theme::color(NamedColor::red))));
    reset->rows()->addWidget(resetAll, 0, Qt::AlignLeft);
    column->addWidget(reset);
    column->addStretch(1);

    refresh();

    connect(m_enableAI, &QCheckBox::toggled, &settings, &UserSettings::setEnableAITextImprovement);
    connect(m_provider, &QButtonGroup::idClicked, this,
        [&settings, providerCases](int id) { settings.setAiProvider(providerCases.value(id)); });
    connect(m_ollamaModel, &QComboBox::activated, this, [this, &settings](int index) {
        settings.setOllamaModel(m_ollamaModel->itemData(index).value<OllamaModel>());
    });
    connect(m_gpu, &QCheckBox::toggled, &settings, &UserSettings::setUseGPUAcceleration);
    connect(m_streaming, &QCheckBox::toggled, &settings, &UserSettings::setStreamingTranscription);
    connect(m_silence, &QCheckBox::toggled, &settings, &UserSettings::setSilenceDetection);
    connect(
        m_threshold, &SettingsSlider::valueChosen, &settings, &UserSettings::setSilenceThreshold);
    connect(m_duration, &SettingsSlider::valueChosen, &settings, &UserSettings::setSilenceDuration);
    connect(m_maxDuration, &SettingsSlider::valueChosen, &settings,
        &UserSettings::setMaxRecordingDuration);
    connect(m_minDuration, &SettingsSlider::valueChosen, &settings,
        &UserSettings::setMinRecordingDuration);
    connect(resetAll, &QPushButton::clicked, this, [this] { m_viewModel.resetAllSettings(); });

    const auto refreshHere = [this] { refresh(); };
    for (auto signal :
        { &UserSettings::enableAITextImprovementChanged, &UserSettings::useGPUAccelerationChanged,
            &UserSettings::streamingTranscriptionChanged, &UserSettings::silenceDetectionChanged })
        connect(&settings, signal, this, refreshHere);
    for (auto signal : { &UserSettings::silenceThresholdChanged,
             &UserSettings::silenceDurationChanged, &UserSettings::maxRecordingDurationChanged,
             &UserSettings::minRecordingDurationChanged })
        connect(&settings, signal, this, refreshHere);
    connect(&settings, &UserSettings::aiProviderChanged, this, refreshHere);
    connect(&settings, &UserSettings::ollamaModelChanged, this, refreshHere);
    connect(&settings, &UserSettings::claudeAPIKeyChanged, this, refreshHere);
    connect(&settings, &UserSettings::apiKeySessionOnlyChanged, this, refreshHere);
    connect(&aiService, &AIService::isOllamaAvailableChanged, this, refreshHere);
}

QWidget* AdvancedSettingsTab::makeOllamaPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("ollamaPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* status = new QHBoxLayout;
    m_ollamaSymbol = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 11);
    status->addWidget(m_ollamaSymbol);
    m_ollamaStatus = new StyledLabel(QString(), TextStyle::caption);
    m_ollamaStatus->setObjectName(QStringLiteral("ollamaStatus"));
    status->addWidget(m_ollamaStatus);
    status->addStretch(1);
    m_checkSpinner = new BusySpinner(0.5);
    m_checkSpinner->setObjectName(QStringLiteral("checkSpinner"));
    m_checkSpinner->hide();
    status->addWidget(m_checkSpinner);
    m_check = new QPushButton(QStringLiteral("Check"));
    m_check->setObjectName(QStringLiteral("checkOllama"));
    m_check->setFont(textStyleFont(TextStyle::caption));
    status->addWidget(m_check);
    column->addLayout(status);
    connect(m_check, &QPushButton::clicked, this, &AdvancedSettingsTab::checkOllama);

    m_ollamaModel = new QComboBox;
    m_ollamaModel->setObjectName(QStringLiteral("ollamaModel"));
    for (const auto& entry : kOllamaModels) {
        m_ollamaModel->addItem(QString::fromUtf8(entry.title), QVariant::fromValue(entry.model));
        m_ollamaModel->setItemData(
            m_ollamaModel->count() - 1, QString::fromUtf8(entry.detail), Qt::ToolTipRole);
    }
    auto* modelRow = new QHBoxLayout;
    modelRow->addWidget(new QLabel(QStringLiteral("Model")));
    modelRow->addStretch(1);
    modelRow->addWidget(m_ollamaModel);
    column->addLayout(modelRow);

    m_installHint = new QWidget;
    m_installHint->setObjectName(QStringLiteral("installHint"));
    auto* hint = new QVBoxLayout(m_installHint);
    hint->setContentsMargins(0, 4, 0, 0);
    hint->setSpacing(4);
    auto* heading = new StyledLabel(QStringLiteral("Install Ollama:"), TextStyle::caption);
    heading->setWeight(QFont::Medium);
    hint->addWidget(heading);
    hint->addWidget(new StyledLabel(
        QStringLiteral("1. Download from ollama.com"), TextStyle::caption, NamedColor::secondary));
    m_pullLine = new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary);
    m_pullLine->setObjectName(QStringLiteral("pullCommand"));
    m_pullLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hint->addWidget(m_pullLine);
    column->addWidget(m_installHint);
    return panel;
}

QWidget* AdvancedSettingsTab::makeClaudePanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("claudePanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    column->addWidget(new StyledLabel(
        QStringLiteral("Claude API Key"), TextStyle::caption, NamedColor::secondary));

    auto* keyRow = new QHBoxLayout;
    m_keyField = new QLineEdit;
    m_keyField->setObjectName(QStringLiteral("apiKeyInput"));
    m_keyField->setPlaceholderText(QStringLiteral("sk-ant-..."));
    m_keyField->setEchoMode(QLineEdit::Password);
    keyRow->addWidget(m_keyField, 1);
    m_eye = new QToolButton;
    m_eye->setObjectName(QStringLiteral("showAPIKey"));
    m_eye->setAutoRaise(true);
    keyRow->addWidget(m_eye);
    column->addLayout(keyRow);

    m_saveKey = new QPushButton(QStringLiteral("Save API Key"));
    m_saveKey->setObjectName(QStringLiteral("saveAPIKey"));
    column->addWidget(m_saveKey, 0, Qt::AlignLeft);

    m_keyConfigured = new QWidget;
    m_keyConfigured->setObjectName(QStringLiteral("apiKeyConfigured"));
    auto* configured = new QHBoxLayout(m_keyConfigured);
    configured->setContentsMargins(0, 0, 0, 0);
    configured->addWidget(
        new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 11, NamedColor::green));
    configured->addWidget(new StyledLabel(
        QStringLiteral("API key configured"), TextStyle::caption, NamedColor::secondary));
    configured->addStretch(1);
    column->addWidget(m_keyConfigured);

    // Without a secret store the key cannot be kept: the user must know it goes at quit.
    m_keySessionOnly = new QWidget;
    m_keySessionOnly->setObjectName(QStringLiteral("apiKeySessionOnly"));
    auto* sessionOnly = new QHBoxLayout(m_keySessionOnly);
    sessionOnly->setContentsMargins(0, 0, 0, 0);
    sessionOnly->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 11, NamedColor::orange));
    auto* sessionOnlyText = new StyledLabel(
        QStringLiteral("No secret store is running: the key is kept only until Quillmar quits."),
        TextStyle::caption, NamedColor::secondary);
    sessionOnlyText->setWordWrap(true);
    sessionOnly->addWidget(sessionOnlyText, 1);
    column->addWidget(m_keySessionOnly);

    connect(m_keyField, &QLineEdit::textChanged, this, [this] { refreshSaveKey(); });
    connect(m_eye, &QToolButton::clicked, this, [this] {
        m_showAPIKey = !m_showAPIKey;
        refresh();
    });
    connect(m_saveKey, &QPushButton::clicked, this, &AdvancedSettingsTab::saveAPIKey);
    return panel;
}

void AdvancedSettingsTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadStoredKey();
}

void AdvancedSettingsTab::loadStoredKey()
{
    m_keyField->setText(m_viewModel.settings().claudeAPIKey().value_or(QString()));
}

void AdvancedSettingsTab::saveAPIKey()
{
    const QString input = m_keyField->text();
    m_viewModel.settings().setClaudeAPIKey(
        input.isEmpty() ? std::nullopt : std::optional<QString>(input));
}

void AdvancedSettingsTab::checkOllama()
{
    if (m_checking) return;
    m_checking = true;
    refresh();
    QCoro::connect(m_aiService.checkOllamaAvailability(), this, [this] {
        m_checking = false;
        refresh();
    });
}

// Typing touches only the button, not the whole tab.
void AdvancedSettingsTab::refreshSaveKey()
{
    m_saveKey->setEnabled(
        !(m_keyField->text().isEmpty() && !m_viewModel.settings().claudeAPIKey()));
}

void AdvancedSettingsTab::refresh()
{
    const UserSettings& settings = m_viewModel.settings();
    const bool aiOn = settings.enableAITextImprovement();
    const bool ollama = settings.aiProvider() == AIProvider::ollama;
    const bool running = m_aiService.isOllamaAvailable();

    const QSignalBlocker aiBlock(m_enableAI);
    m_enableAI->setChecked(aiOn);
    m_providerChoice->setVisible(aiOn);
    const QSignalBlocker providerBlock(m_provider);
    if (auto* button = m_provider->button(allCases<AIProvider>().indexOf(settings.aiProvider())))
        button->setChecked(true);
    m_ollamaPanel->setVisible(aiOn && ollama);
    m_claudePanel->setVisible(aiOn && !ollama);

    m_ollamaSymbol->setSymbol(running ? QStringLiteral("checkmark.circle.fill")
                                      : QStringLiteral("exclamationmark.triangle.fill"));
    m_ollamaSymbol->setColor(running ? NamedColor::green : NamedColor::orange);
    m_ollamaStatus->setText(
        running ? QStringLiteral("Ollama is running") : QStringLiteral("Ollama not detected"));
    m_check->setEnabled(!m_checking);
    m_checkSpinner->setVisible(m_checking);
    const QSignalBlocker modelBlock(m_ollamaModel);
    m_ollamaModel->setCurrentIndex(
        m_ollamaModel->findData(QVariant::fromValue(settings.ollamaModel())));
    m_installHint->setVisible(!running);
    m_pullLine->setText(QStringLiteral("2. Run: ollama pull ") + rawValue(settings.ollamaModel()));

    m_keyField->setEchoMode(m_showAPIKey ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->setIcon(ui::symbol(m_showAPIKey ? QStringLiteral("eye.slash") : QStringLiteral("eye"),
        Theme::color(NamedColor::secondary)));
    refreshSaveKey();
    m_keyConfigured->setVisible(settings.claudeAPIKey().has_value());
    m_keySessionOnly->setVisible(
        settings.claudeAPIKey().has_value() && settings.apiKeySessionOnly());

    const QSignalBlocker gpuBlock(m_gpu);
    m_gpu->setChecked(settings.useGPUAcceleration());
    const QSignalBlocker streamingBlock(m_streaming);
    m_streaming->setChecked(settings.streamingTranscription());
    const QSignalBlocker silenceBlock(m_silence);
    m_silence->setChecked(settings.silenceDetection());
    m_threshold->setVisible(settings.silenceDetection());
    m_duration->setVisible(settings.silenceDetection());
    m_threshold->setValue(settings.silenceThreshold());
    m_duration->setValue(settings.silenceDuration());
    m_maxDuration->setValue(settings.maxRecordingDuration());
    m_minDuration->setValue(settings.minRecordingDuration());
}
