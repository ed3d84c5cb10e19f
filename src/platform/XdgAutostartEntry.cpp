/*
 * Manages the login item as a desktop entry at <configHome>/autostart/quillmar.desktop, and the
 * item counts as registered exactly when that file exists. forCurrentUser picks the config folder
 * by the XDG rule. execValue turns the executable path into a quoted Exec value, and setRegistered
 * writes the entry or removes the file. A result of no value means success, and text means the
 * reason for a failure.
 */
#include "platform/XdgAutostartEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "platform/AtomicFileWrite.h"

namespace platform {

XdgAutostartEntry::XdgAutostartEntry(QString configHome, QString executable)
    : m_configHome(std::move(configHome))
    , m_executable(std::move(executable))
{ }

XdgAutostartEntry XdgAutostartEntry::forCurrentUser()
{
    // A relative XDG_CONFIG_HOME is ignored and ~/.config is used instead, as the XDG base
    // directory rule requires.
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || !QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return XdgAutostartEntry(configHome, QCoreApplication::applicationFilePath());
}

QString XdgAutostartEntry::filePath() const
{
    return m_configHome + QStringLiteral("/autostart/quillmar.desktop");
}

bool XdgAutostartEntry::isRegistered() const
{
    return QFile::exists(filePath());
}

std::optional<QString> XdgAutostartEntry::execValue(const QString& executable)
{
    if (executable.isEmpty()) return std::nullopt;
    // A desktop entry's values carry no control characters (a tab, a line break, ...): written
    // raw, they make the file invalid; escaped, not every session reads them back the same.
    for (const QChar c : executable)
        if (c.category() == QChar::Other_Control) return std::nullopt;
    // Quoted as one argument, then escaped once more as a desktop entry string; '%' would
    // otherwise start a field code.
    QString quoted;
    // The first pass quotes the path as one argument, and the replaces then escape it as a desktop
    // entry string. For example, /opt/a$b%c becomes /opt/a\$b%c, then /opt/a\\$b%c, then
    // /opt/a\\$b%%c, and is finally wrapped in double quotes.
    for (const QChar c : executable) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

std::optional<QString> XdgAutostartEntry::setRegistered(bool registered)
{
    const QString path = filePath();
    if (!registered) {
        QFile file(path);
        // Unregistering when no file exists counts as success.
        if (!file.exists() || file.remove()) return std::nullopt;
        return file.errorString();
    }
    const auto exec = execValue(m_executable);
    if (!exec) return QStringLiteral("The program's path cannot be started from a login item");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_configHome + QStringLiteral("/autostart")))
        return QStringLiteral("Cannot create the folder %1").arg(m_configHome + "/autostart");
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Quillmar\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(*exec);
    // The entry is written to its final path in one step, and writeFileAtomically's result is
    // returned as this method's result.
    return writeFileAtomically(path, entry.toUtf8());
}

} // namespace platform
