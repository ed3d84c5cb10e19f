#pragma once

#include "platform/LoginItem.h"

namespace platform {

// The login item as a desktop entry in the XDG autostart folder, which every desktop session
// reads when it starts.
class XdgAutostartEntry final : public LoginItem
{
public:
    // configHome: the folder holding "autostart/"; executable: what the session starts.
    XdgAutostartEntry(QString configHome, QString executable);
    // $XDG_CONFIG_HOME (or ~/.config) and this process's executable.
    static XdgAutostartEntry forCurrentUser();

    QString filePath() const;
    bool isRegistered() const override;
    std::optional<QString> setRegistered(bool registered) override;

    // The Exec value that starts exactly this program, whatever its path holds; none for a
    // path a desktop entry cannot carry (a control character: a line break, a tab, ...).
    static std::optional<QString> execValue(const QString& executable);

private:
    QString m_configHome;
    QString m_executable;
};

} // namespace platform
