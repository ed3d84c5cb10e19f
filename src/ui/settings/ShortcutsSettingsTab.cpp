/*
 * Builds the shortcuts tab: a labelled row with a ShortcutRecorder for each global shortcut name,
 * and a button that resets them all through HotkeyService::resetToDefaults. The recorders work on
 * the platform shortcuts directly, and the tab itself holds only the hotkey service.
 */
#include "ui/settings/ShortcutsSettingsTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/HotkeyService.h"
#include "ui/kit/ShortcutRecorder.h"
#include "ui/settings/SettingsSection.h"

ShortcutsSettingsTab::ShortcutsSettingsTab(
    platform::GlobalShortcuts& shortcuts, HotkeyService& hotkeys, QWidget* parent)
    : QWidget(parent)
    , m_hotkeys(hotkeys)
{
    auto* column = settingsTabColumn(this);
    auto* recording = new SettingsSection(QStringLiteral("Recording Shortcuts"));
    // Each name is given to its recorder and also forms the recorder's object name, "recorder-"
    // plus the name.
    const std::pair<const char*, const char*> rows[] = {
        { "Push-to-Talk", "pushToTalk" },
        { "Toggle Recording", "toggleRecording" },
        { "Cancel Recording", "cancelRecording" },
    };
    for (const auto& [label, name] : rows) {
        // Created without a parent; addLabelledRow puts it in the card, which then owns it.
        auto* recorder = new ShortcutRecorder(shortcuts, QString::fromLatin1(name));
        recorder->setObjectName(QStringLiteral("recorder-") + QString::fromLatin1(name));
        recording->addLabelledRow(QString::fromLatin1(label), recorder);
    }
    column->addWidget(recording);

    auto* reset = new SettingsSection;
    auto* button = new QPushButton(QStringLiteral("Reset to Defaults"));
    button->setObjectName(QStringLiteral("resetShortcuts"));
    reset->rows()->addWidget(button, 0, Qt::AlignLeft);
    column->addWidget(reset);
    column->addStretch(1);
    connect(button, &QPushButton::clicked, this, &ShortcutsSettingsTab::resetShortcuts);
}

void ShortcutsSettingsTab::resetShortcuts()
{
    m_hotkeys.resetToDefaults();
}
