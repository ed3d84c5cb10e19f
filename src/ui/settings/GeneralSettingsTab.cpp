/*
 * Builds the general settings tab as three sections in a scrolling column and keeps its controls
 * in step with UserSettings and the login item. A user action writes straight to the settings
 * through the connections made at the end of the constructor. Settings change signals and
 * LaunchAtLogin::changed call refresh, which reloads every control under a QSignalBlocker so the
 * reload does not write back. A launch-at-login failure stays visible in a red line until the
 * switch is toggled again.
 */
#include "ui/settings/GeneralSettingsTab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "settings/LaunchAtLogin.h"
#include "desktop/LinuxWording.h"
#include "settings/SettingsViewModel.h"
#include "settings/UserSettings.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/Theme.h"
#include "ui/settings/SettingsSection.h"

GeneralSettingsTab::GeneralSettingsTab(SettingsViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_mode(new QButtonGroup(this))
{
    UserSettings& settings = viewModel.settings();
    auto* column = settingsTabColumn(this);

    auto* recording = new SettingsSection(QStringLiteral("Recording Mode"));
    auto* modeRow = new QHBoxLayout;
    auto* modeLabel = new QLabel(QStringLiteral("Mode"));
    modeRow->addWidget(modeLabel, 0, Qt::AlignTop);
    auto* choices = new QVBoxLayout;
    choices->setSpacing(6);
    // A button's id is its position in this list, so id 1 stands for modes[1]; refresh and the
    // idClicked handler both map through the same order.
    const auto modes = allCases<RecordingMode>();
    for (int i = 0; i < modes.size(); ++i) {
        auto* radio = new QRadioButton(rawValue(modes[i]));
        radio->setObjectName(QStringLiteral("mode-") + rawValue(modes[i]));
        Theme::setOnCard(radio);
        m_mode->addButton(radio, i);
        choices->addWidget(radio);
        auto* detail = new StyledLabel(
            recordingModeDescription(modes[i]), TextStyle::caption, NamedColor::secondary);
        // Indents the description 22 px so that it sits under its radio button.
        detail->setContentsMargins(22, 0, 0, 0);
        choices->addWidget(detail);
    }
    modeRow->addLayout(choices, 1);
    recording->rows()->addLayout(modeRow);
    column->addWidget(recording);

    auto* language = new SettingsSection(QStringLiteral("Language"));
    m_language = new QComboBox;
    m_language->setObjectName(QStringLiteral("transcriptionLanguage"));
    // Each item carries the enum value as data, so refresh and the activated handler find items by
    // value, not by position.
    for (const TranscriptionLanguage value : allCases<TranscriptionLanguage>())
        m_language->addItem(displayName(value), QVariant::fromValue(value));
    language->addLabelledRow(QStringLiteral("Transcription Language"), m_language);
    m_translate = language->addSwitch(
        QStringLiteral("Translate to English"), QStringLiteral("translateToEnglish"));
    column->addWidget(language);

    auto* startup = new SettingsSection(QStringLiteral("Startup"));
    m_launchAtLogin
        = startup->addSwitch(QStringLiteral("Launch at Login"), QStringLiteral("launchAtLogin"));
    m_launchFailure = startup->addFailureLine(QStringLiteral("launchAtLoginFailure"));
    m_showInDock
        = startup->addSwitch(LinuxWording::text(u"Show in Dock"), QStringLiteral("showInDock"));
    column->addWidget(startup);
    column->addStretch(1);

    // Runs before any connection exists, so filling in the controls cannot write anything back to
    // the settings.
    refresh();

    // The modes list is captured by value, so the lambda keeps its own copy; QList::value gives a
    // default-constructed mode for an id that is out of range.
    connect(m_mode, &QButtonGroup::idClicked, this,
        [&settings, modes](int id) { settings.setRecordingMode(modes.value(id)); });
    // activated fires only for user choices, so setting the index from code in refresh never
    // writes back here.
    connect(m_language, &QComboBox::activated, this, [this, &settings](int index) {
        settings.setTranscriptionLanguage(
            m_language->itemData(index).value<TranscriptionLanguage>());
    });
    connect(m_translate, &QCheckBox::toggled, &settings, &UserSettings::setTranslateToEnglish);
    connect(m_showInDock, &QCheckBox::toggled, &settings, &UserSettings::setShowInDock);
    // Hides the previous failure before asking again; the outcome comes back through
    // LaunchAtLogin's changed or failed signal.
    connect(m_launchAtLogin, &QCheckBox::toggled, this, [this](bool on) {
        m_launchFailure->hide();
        m_viewModel.setLaunchAtLogin(on);
    });
    // The switch shows the login item, whichever window changed it.
    connect(&viewModel.launchAtLogin(), &LaunchAtLogin::changed, this, [this] { refresh(); });
    connect(
        &viewModel.launchAtLogin(), &LaunchAtLogin::failed, this, [this](const QString& reason) {
            m_launchFailure->setText(QStringLiteral("Failed to set launch at login: ") + reason);
            m_launchFailure->show();
        });

    // A reset from another tab or the tray shows here at once.
    const auto refreshHere = [this] { refresh(); };
    connect(&settings, &UserSettings::recordingModeChanged, this, refreshHere);
    connect(&settings, &UserSettings::transcriptionLanguageChanged, this, refreshHere);
    connect(&settings, &UserSettings::translateToEnglishChanged, this, refreshHere);
    connect(&settings, &UserSettings::showInDockChanged, this, refreshHere);
}

void GeneralSettingsTab::refresh()
{
    const UserSettings& settings = m_viewModel.settings();
    const QSignalBlocker modeBlock(m_mode);
    // indexOf gives -1 for a mode that is not listed, button(-1) then returns null, and the radios
    // are left as they are.
    if (auto* button = m_mode->button(allCases<RecordingMode>().indexOf(settings.recordingMode())))
        button->setChecked(true);
    const QSignalBlocker languageBlock(m_language);
    // findData gives -1 for a language that is not listed, which leaves the combo box with no
    // selection.
    m_language->setCurrentIndex(
        m_language->findData(QVariant::fromValue(settings.transcriptionLanguage())));
    const QSignalBlocker translateBlock(m_translate);
    m_translate->setChecked(settings.translateToEnglish());
    // English needs no translation; the stored choice stays as it is.
    m_translate->setEnabled(rawValue(settings.transcriptionLanguage()) != QStringLiteral("en"));
    const QSignalBlocker launchBlock(m_launchAtLogin);
    // Reads whether the login item is actually registered, not a stored preference.
    m_launchAtLogin->setChecked(m_viewModel.isLaunchAtLoginRegistered());
    const QSignalBlocker dockBlock(m_showInDock);
    m_showInDock->setChecked(settings.showInDock());
}
