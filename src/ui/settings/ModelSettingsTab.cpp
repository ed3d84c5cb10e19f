#include "ui/settings/ModelSettingsTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "models/ModelCatalogue.h"
#include "settings/SettingsViewModel.h"
#include "settings/UserSettings.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/settings/SettingsSection.h"

namespace {

QString summary(WhisperModelVariant variant)
{
    return modelSizeLabel(variant) + QStringLiteral(" • ") + modelSpeedLabel(variant)
        + QStringLiteral(" • ") + modelAccuracyLabel(variant);
}

QLabel* valueLabel(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    return label;
}

} // namespace

ModelSettingsTab::ModelSettingsTab(SettingsViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    UserSettings& settings = viewModel.settings();
    auto* column = settingsTabColumn(this);

    auto* current = new SettingsSection(QStringLiteral("Current Model"));
    m_model = new QComboBox;
    m_model->setObjectName(QStringLiteral("selectedModel"));
    for (const WhisperModelVariant variant : allCases<WhisperModelVariant>()) {
        m_model->addItem(displayName(variant), QVariant::fromValue(variant));
        m_model->setItemData(m_model->count() - 1, summary(variant), Qt::ToolTipRole);
    }
    // The open list's menu-style entries measure wider than the list is made: every name was
    // drawn cut to fit ("Large v3 Tur…Recommended)"). Plain entries measure what they draw.
    m_model->setItemDelegate(new QStyledItemDelegate(m_model));
    current->addLabelledRow(QStringLiteral("Model"), m_model);
    m_pending = current->addFailureLine(QStringLiteral("pendingModel"));
    m_pending->setColor(NamedColor::secondary);
    m_loadError = current->addFailureLine(QStringLiteral("modelLoadError"));
    column->addWidget(current);

    auto* info = new SettingsSection(QStringLiteral("Model Info"));
    m_speed = valueLabel(QStringLiteral("modelSpeed"));
    m_accuracy = valueLabel(QStringLiteral("modelAccuracy"));
    m_size = valueLabel(QStringLiteral("modelSize"));
    m_multilingual = valueLabel(QStringLiteral("modelMultilingual"));
    info->addLabelledRow(QStringLiteral("Speed"), m_speed);
    info->addLabelledRow(QStringLiteral("Accuracy"), m_accuracy);
    info->addLabelledRow(QStringLiteral("Size"), m_size);
    info->addLabelledRow(QStringLiteral("Multilingual"), m_multilingual);
    column->addWidget(info);

    auto* download = new SettingsSection;
    m_autoDownload = download->addSwitch(
        QStringLiteral("Auto-download selected model"), QStringLiteral("autoDownloadModel"));
    download->setFooter(
        QStringLiteral("Models are downloaded from Hugging Face and stored locally."));
    column->addWidget(download);
    column->addStretch(1);

    refresh();
    refreshDownloadMarks();

    connect(m_model, &QComboBox::activated, this, [this, &settings](int index) {
        const auto variant = m_model->itemData(index).value<WhisperModelVariant>();
        // Picking the chosen model that has not loaded yet loads it.
        const bool changed
            = variant != settings.selectedModel() || variant != settings.storedModel();
        settings.setSelectedModel(variant);
        // The model in use, chosen again, loads nothing.
        if (changed) QCoro::connect(m_viewModel.loadSelectedModel(), this, [] {});
    });
    connect(m_autoDownload, &QCheckBox::toggled, &settings, &UserSettings::setAutoDownloadModel);
    connect(&settings, &UserSettings::selectedModelChanged, this, [this] { refresh(); });
    connect(&settings, &UserSettings::storedModelChanged, this, [this] { refresh(); });
    connect(&settings, &UserSettings::autoDownloadModelChanged, this, [this] { refresh(); });
    connect(&viewModel, &SettingsViewModel::modelLoadErrorChanged, this, [this] { refresh(); });
}

void ModelSettingsTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshDownloadMarks();
}

void ModelSettingsTab::refresh()
{
    const UserSettings& settings = m_viewModel.settings();
    // The list keeps the user's pick (it jumped back to the model in use right after a pick);
    // while the pick has not loaded, the line beneath says so. A pick that fails to load is
    // taken back by the speech service, and the list follows.
    const WhisperModelVariant inUse = settings.storedModel();
    const WhisperModelVariant variant = settings.selectedModel();
    m_pending->setText(variant == inUse
            ? QString()
            : QStringLiteral("%1 is chosen but not loaded yet.").arg(displayName(variant)));
    m_pending->setVisible(variant != inUse);
    const QSignalBlocker modelBlock(m_model);
    m_model->setCurrentIndex(m_model->findData(QVariant::fromValue(variant)));
    m_speed->setText(modelSpeedLabel(variant));
    m_accuracy->setText(modelAccuracyLabel(variant));
    m_size->setText(modelSizeLabel(variant));
    m_multilingual->setText(
        modelIsMultilingual(variant) ? QStringLiteral("Yes") : QStringLiteral("No"));
    m_loadError->setText(m_viewModel.modelLoadError());
    m_loadError->setVisible(!m_viewModel.modelLoadError().isEmpty());
    const QSignalBlocker downloadBlock(m_autoDownload);
    m_autoDownload->setChecked(settings.autoDownloadModel());
}

// The marks follow what is on disk alone, not the selected or the loaded model.
void ModelSettingsTab::refreshDownloadMarks()
{
    const QIcon downloaded
        = ui::symbol(QStringLiteral("checkmark.circle.fill"), Theme::color(NamedColor::green));
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    for (int i = 0; i < m_model->count(); ++i) {
        const auto variant = m_model->itemData(i).value<WhisperModelVariant>();
        m_model->setItemIcon(i, m_viewModel.isModelDownloaded(variant) ? downloaded : QIcon(blank));
    }
}
