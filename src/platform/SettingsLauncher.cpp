/*
 * Finds the first installed settings program for a pane, trying the candidates in a fixed order,
 * and starts it detached with that pane's arguments.
 */
#include "platform/SettingsLauncher.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

struct Candidate
{
    const char* program;
    QStringList arguments;
};

// Order is preference: settingsCommand takes the first program found on PATH, so for the
// microphone pavucontrol wins over any desktop's control centre.
QList<Candidate> candidates(SettingsPane pane)
{
    if (pane == SettingsPane::microphone) {
        return {
            { "pavucontrol", { QStringLiteral("--tab=4") } }, // the "Input Devices" tab
            { "gnome-control-center", { QStringLiteral("sound") } },
            { "systemsettings", { QStringLiteral("kcm_pulseaudio") } },
        };
    }
    // No desktop has a pane that grants synthetic input; its settings are the closest place.
    return {
        { "gnome-control-center", {} },
        { "systemsettings", {} },
        { "xfce4-settings-manager", {} },
    };
}

} // namespace

std::optional<SettingsCommand> settingsCommand(SettingsPane pane)
{
    for (const Candidate& candidate : candidates(pane)) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        // The command carries the full path that was found, not the bare program name.
        if (!path.isEmpty()) return SettingsCommand { path, candidate.arguments };
    }
    return std::nullopt;
}

bool openSettingsPane(SettingsPane pane)
{
    const auto command = settingsCommand(pane);
    if (!command) return false;
    // False both when no candidate is installed and when the process cannot be started.
    return QProcess::startDetached(command->program, command->arguments);
}

} // namespace platform
