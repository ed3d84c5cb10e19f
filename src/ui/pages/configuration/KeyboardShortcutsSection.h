#pragma once

#include <QList>

#include "ui/pages/configuration/ConfigurationSection.h"

class QPushButton;
class ShortcutRecorder;

namespace platform {
class GlobalShortcuts;
}

// "Keyboard Shortcuts": a recorder for each of the three global shortcuts and "Reset to
// Defaults", which puts back Ctrl+Shift+Space, Ctrl+Shift+R and Escape.
class KeyboardShortcutsSection : public ConfigurationSection
{
    Q_OBJECT
public:
    explicit KeyboardShortcutsSection(
        platform::GlobalShortcuts& shortcuts, QWidget* parent = nullptr);

    const QList<ShortcutRecorder*>& recorders() const { return m_recorders; }
    QPushButton* resetButton() const { return m_reset; }
    void resetToDefaults();

private:
    platform::GlobalShortcuts& m_shortcuts;
    QList<ShortcutRecorder*> m_recorders;
    QPushButton* m_reset;
};
