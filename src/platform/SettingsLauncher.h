#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "platform/PermissionsBackend.h"

namespace platform {

struct SettingsCommand
{
    QString program; // absolute path
    QStringList arguments;
};

// The first settings program of a fixed list that is installed, for a pane.
std::optional<SettingsCommand> settingsCommand(SettingsPane pane);
// Starts it detached; false when none is installed or it could not start.
bool openSettingsPane(SettingsPane pane);

} // namespace platform
