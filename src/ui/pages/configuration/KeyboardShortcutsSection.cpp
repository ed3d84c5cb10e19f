/*
 * Fills the Keyboard Shortcuts card with one recorder row per global shortcut, with dividers
 * between rows and a reset button below the card. Each ShortcutRecorder is bound to a shortcut
 * name and to the shared GlobalShortcuts. resetToDefaults stops any recording in progress, clears
 * the three names, then sets each to HotkeyService's default combination.
 */
#include "ui/pages/configuration/KeyboardShortcutsSection.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/HotkeyService.h"
#include "platform/GlobalShortcuts.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/Divider.h"
#include "ui/kit/ShortcutRecorder.h"
#include "ui/kit/ShortcutRow.h"

namespace {

// One table entry: the label and description as UTF-8 literals, and a reference to the shortcut
// name that HotkeyService holds.
struct Row
{
    const char* label;
    const char* description;
    const QString& name;
};

} // namespace

KeyboardShortcutsSection::KeyboardShortcutsSection(
    platform::GlobalShortcuts& shortcuts, QWidget* parent)
    : ConfigurationSection(QStringLiteral("Keyboard Shortcuts"), QStringLiteral("keyboard"), parent)
    , m_shortcuts(shortcuts)
{
    setObjectName(QStringLiteral("keyboardShortcutsSection"));
    const Row rows[] = {
        { "Push-to-Talk", "Hold to record, release to transcribe", HotkeyService::pushToTalk },
        { "Toggle Recording", "Press to start/stop recording", HotkeyService::toggleRecording },
        { "Cancel Recording", "Cancel current recording", HotkeyService::cancelRecording },
    };
    // Tracks the first row so that dividers go between rows, not before the first one.
    bool first = true;
    for (const Row& row : rows) {
        if (!first) cardColumn()->addWidget(new Divider(card()));
        first = false;
        auto* recorder = new ShortcutRecorder(m_shortcuts, row.name, card());
        m_recorders.append(recorder);
        cardColumn()->addWidget(new ShortcutRow(
            QString::fromUtf8(row.label), QString::fromUtf8(row.description), recorder, card()));
    }
    m_reset = new QPushButton(QStringLiteral("Reset to Defaults"), this);
    m_reset->setObjectName(QStringLiteral("resetShortcuts"));
    addBelowCard(m_reset);
    connect(m_reset, &QPushButton::clicked, this, &KeyboardShortcutsSection::resetToDefaults);
}

void KeyboardShortcutsSection::resetToDefaults()
{
    const QStringList names { HotkeyService::pushToTalk, HotkeyService::toggleRecording,
        HotkeyService::cancelRecording };
    // Any recorder still capturing keys is stopped before the combinations change.
    for (auto* recorder : std::as_const(m_recorders))
        recorder->stopRecording();
    // The names carry no default of their own: the reset clears them, then the defaults go in.
    m_shortcuts.reset(names);
    for (const QString& name : names)
        m_shortcuts.setCombination(HotkeyService::defaultCombination(name), name);
}
