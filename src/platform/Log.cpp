/*
 * Writes log lines to standard output, to the system log through syslog, and to two debug files in
 * a per-user state folder. A test may install an observer that sees each system log line before
 * syslog gets it; a mutex guards that observer.
 */
#include "platform/Log.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace platform {

void logOut(const QString& line)
{
    // One UTF-8 line with its newline, flushed at once so it shows up without delay even when
    // stdout is a pipe.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

namespace {

QMutex& observerMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void(const QString&, LogLevel)>& systemLogObserver()
{
    static std::function<void(const QString&, LogLevel)> observer;
    return observer;
}

int priority(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return LOG_DEBUG;
    case LogLevel::notice:
        return LOG_NOTICE;
    case LogLevel::warning:
        return LOG_WARNING;
    case LogLevel::error:
        return LOG_ERR;
    }
    // Reached only for a value outside the enum's four.
    return LOG_NOTICE;
}

} // namespace

void setSystemLogObserver(std::function<void(const QString&, LogLevel)> observer)
{
    QMutexLocker lock(&observerMutex());
    systemLogObserver() = std::move(observer);
}

void logSystem(const QString& line, LogLevel level)
{
    {
        QMutexLocker lock(&observerMutex());
        // The observer runs under the lock, so it must not call logSystem or setSystemLogObserver
        // itself: QMutex is not recursive, and the thread would block on itself.
        if (systemLogObserver()) systemLogObserver()(line, level);
    }
    // openlog runs once, before the first line, and the static's initialisation is thread-safe.
    static const bool opened = [] {
        openlog("Quillmar", LOG_PID, LOG_USER);
        return true;
    }();
    Q_UNUSED(opened);
    syslog(priority(level), "%s", line.toUtf8().constData());
}

void logBoth(const QString& line)
{
    logOut(line);
    logSystem(line);
}

QString stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is ignored as well: XDG_STATE_HOME=state gives ~/.local/state/Quillmar.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = base + QStringLiteral("/Quillmar");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

QString debugFilePath(DebugFile file)
{
    return stateFolder()
        + (file == DebugFile::dictation ? QStringLiteral("/quillmar_debug.log")
                                        : QStringLiteral("/quillmar_audio.log"));
}

static void writeDebug(DebugFile file, const QString& message, bool truncate)
{
    const QByteArray path = QFile::encodeName(debugFilePath(file));
    // O_NOFOLLOW makes open fail when the path is a symbolic link; the 0600 mode applies only when
    // the file is created.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    const int fd = ::open(path.constData(), flags, 0600);
    // A file that cannot be opened loses the line without notice.
    if (fd < 0) return;
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QByteArray line = QStringLiteral("[%1] %2\n").arg(time, message).toUtf8();
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}

void appendDebugLine(DebugFile file, const QString& message)
{
    writeDebug(file, message, false);
}

void rewriteDebugFile(DebugFile file, const QString& message)
{
    writeDebug(file, message, true);
}

} // namespace platform
