/*
 * Builds the output settings tab of clipboard, auto-paste and feedback switches, and each switch
 * writes straight to UserSettings when it is toggled. refresh reloads every switch under a
 * QSignalBlocker. It runs once before any connection exists and again on each matching settings
 * signal or change in Accessibility permission. The warning row under auto-paste appears only
 * while auto-paste is on and the permission is missing. Its Grant button starts a permission
 * request without waiting for the result.
 */
#include "ui/settings/OutputSettingsTab.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "desktop/LinuxWording.h"
#include "settings/SettingsViewModel.h"
#include "settings/UserSettings.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/settings/SettingsSection.h"

OutputSettingsTab::OutputSettingsTab(SettingsViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    UserSettings& settings = viewModel.settings();
    auto* column = settingsTabColumn(this);

    auto* clipboard = new SettingsSection(QStringLiteral("Clipboard"));
    m_copy = clipboard->addSwitch(QStringLiteral("Copy to clipboard after transcription"),
        QStringLiteral("autoCopyToClipboard"));
    m_trailingSpace = clipboard->addSwitch(
        QStringLiteral("Add trailing space"), QStringLiteral("addTrailingSpace"));
    column->addWidget(clipboard);

    auto* paste = new SettingsSection(QStringLiteral("Auto-Paste"));
    m_autoPaste = paste->addSwitch(
        QStringLiteral("Automatically paste into active app"), QStringLiteral("autoPasteEnabled"));
    // A single container, so that refresh can hide or show the symbol, the text and the Grant
    // button together.
    m_accessibilityWarning = new QWidget;
    m_accessibilityWarning->setObjectName(QStringLiteral("accessibilityWarning"));
    auto* warning = new QHBoxLayout(m_accessibilityWarning);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 11, NamedColor::teal));
    warning->addWidget(new StyledLabel(
        LinuxWording::text(u"Accessibility permission required"), TextStyle::caption));
    warning->addStretch(1);
    auto* grant = new QPushButton(QStringLiteral("Grant"));
    grant->setObjectName(QStringLiteral("grantAccessibility"));
    grant->setFont(textStyleFont(TextStyle::caption));
    warning->addWidget(grant);
    // Placed inside the Auto-Paste card, directly below its switch.
    paste->rows()->addWidget(m_accessibilityWarning);
    column->addWidget(paste);

    auto* feedback = new SettingsSection(QStringLiteral("Feedback"));
    m_sound = feedback->addSwitch(
        QStringLiteral("Play sound after transcription"), QStringLiteral("playCompletionSound"));
    m_stats = feedback->addSwitch(
        QStringLiteral("Show processing stats"), QStringLiteral("showProcessingStats"));
    column->addWidget(feedback);
    column->addStretch(1);

    refresh();

    connect(m_copy, &QCheckBox::toggled, &settings, &UserSettings::setAutoCopyToClipboard);
    connect(m_trailingSpace, &QCheckBox::toggled, &settings, &UserSettings::setAddTrailingSpace);
    connect(m_autoPaste, &QCheckBox::toggled, &settings, &UserSettings::setAutoPasteEnabled);
    connect(m_sound, &QCheckBox::toggled, &settings, &UserSettings::setPlayCompletionSound);
    connect(m_stats, &QCheckBox::toggled, &settings, &UserSettings::setShowProcessingStats);
    connect(grant, &QPushButton::clicked, this,
        [this] { QCoro::connect(m_viewModel.requestAccessibilityPermission(), this, [] {}); });

    const auto refreshHere = [this] { refresh(); };
    connect(&settings, &UserSettings::autoCopyToClipboardChanged, this, refreshHere);
    connect(&settings, &UserSettings::addTrailingSpaceChanged, this, refreshHere);
    connect(&settings, &UserSettings::autoPasteEnabledChanged, this, refreshHere);
    connect(&settings, &UserSettings::playCompletionSoundChanged, this, refreshHere);
    connect(&settings, &UserSettings::showProcessingStatsChanged, this, refreshHere);
    // A change in permission affects only the warning's visibility, but refresh reloads
    // everything.
    connect(&viewModel, &SettingsViewModel::hasAccessibilityPermissionChanged, this, refreshHere);
}

void OutputSettingsTab::refresh()
{
    const UserSettings& settings = m_viewModel.settings();
    const QSignalBlocker copyBlock(m_copy);
    m_copy->setChecked(settings.autoCopyToClipboard());
    const QSignalBlocker spaceBlock(m_trailingSpace);
    m_trailingSpace->setChecked(settings.addTrailingSpace());
    const QSignalBlocker pasteBlock(m_autoPaste);
    m_autoPaste->setChecked(settings.autoPasteEnabled());
    // For example, auto-paste on without permission shows the warning, and auto-paste off hides it
    // whatever the permission.
    m_accessibilityWarning->setVisible(
        settings.autoPasteEnabled() && !m_viewModel.hasAccessibilityPermission());
    const QSignalBlocker soundBlock(m_sound);
    m_sound->setChecked(settings.playCompletionSound());
    const QSignalBlocker statsBlock(m_stats);
    m_stats->setChecked(settings.showProcessingStats());
}
