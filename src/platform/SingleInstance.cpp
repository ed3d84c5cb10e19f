#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>

#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace platform {
namespace {

// The instance greets first; only then does a later start ask, so a start that connected while
// the instance was stopped has asked nothing. One greeted just before the instance stopped has
// asked: the instance acts on that only if the start is still connected (askerWaits()).
const QByteArray kGreeting = QByteArrayLiteral("quillmar\n");
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShownAnswer = QByteArrayLiteral("shown\n");
constexpr int kLineLimit = 64;
// How often a waiting start looks at the lock again.
constexpr int kRoundMs = 100;

const char kLockName[] = "quillmar.lock";
// The holder's note in the lock file: its socket's path and its machine's name, a line each.
constexpr qsizetype kNoteLimit = 4096;

QString lockPath(const QString& folder)
{
    return folder + u'/' + QLatin1String(kLockName);
}

QString thisHost()
{
    return QSysInfo::machineHostName();
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A real folder (not a link to one) of this user's that no one else may enter; empty when
// it is, else what is wrong with it.
QString whyNotPrivate(const QString& folder)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) return systemErrorText(errno);
    if (S_ISLNK(info.st_mode)) return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(info.st_mode)) return QStringLiteral("it is not a folder");
    if (info.st_uid != ::geteuid()) return QStringLiteral("it belongs to another user");
    if ((info.st_mode & 077) != 0)
        return QStringLiteral("others may enter it (mode %1)")
            .arg(info.st_mode & 0777, 3, 8, QLatin1Char('0'));
    return {};
}

void sleepFor(const QDeadlineTimer& deadline)
{
    QThread::msleep(quint64(qMax<qint64>(0, deadline.remainingTime())));
}

struct Note
{
    QString socket;
    QString host;
};

// What the lock's holder noted; nothing while it has not noted yet, or if the note is not one.
std::optional<Note> readNote(int lockFd)
{
    QByteArray bytes(kNoteLimit, Qt::Uninitialized);
    const ssize_t read = ::pread(lockFd, bytes.data(), size_t(bytes.size()), 0);
    if (read <= 0) return std::nullopt;
    bytes.truncate(qsizetype(read));
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() != 3 || !lines[2].isEmpty() || lines[0].isEmpty() || lines[0].contains('\0'))
        return std::nullopt;
    return Note { QFile::decodeName(lines[0]), QString::fromUtf8(lines[1]) };
}

// Why the listener behind a connected socket is not this user's process `holder` (any of this
// user's when 0), or empty when it is.
QString whyNotHolder(int fd, pid_t holder)
{
    struct ucred peer
    {
    };
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return systemErrorText(errno);
    if (peer.uid != ::geteuid()) return QStringLiteral("another user listens on it");
    if (holder > 0 && peer.pid > 0 && peer.pid != holder)
        return QStringLiteral("process %1 listens on it, not the running copy").arg(peer.pid);
    return {};
}

// Whether the start at the other end still waits for the answer: one that gave up (it may
// have waited while this copy was stopped) has closed its end.
bool askerWaits(const QLocalSocket& socket)
{
    if (socket.state() != QLocalSocket::ConnectedState) return false;
    pollfd entry { int(socket.socketDescriptor()), POLLRDHUP, 0 };
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready == 0;
}

// A later start's conversation with the running instance, moved on a round at a time so that
// the caller can look at the lock in between.
class RunningInstanceAsk
{
public:
    // `locate`: the socket to try, or empty and why there is none; `verify`: why the listener
    // on a connected socket is not the copy to ask, or empty.
    RunningInstanceAsk(std::function<QString(QString&)> locate, std::function<QString(int)> verify)
        : m_locate(std::move(locate))
        , m_verify(std::move(verify))
    { }

    // True once the instance has said it shows itself.
    bool advance(int milliseconds)
    {
        const QDeadlineTimer deadline(qMax(milliseconds, 1));
        if (m_socket.state() != QLocalSocket::ConnectedState) {
            m_socket.abort();
            m_greeted = false;
            // Not noted or not listening yet (it may be starting, or gone): try again next round.
            const QString path = m_locate(m_why);
            if (path.isEmpty()) {
                sleepFor(deadline);
                return false;
            }
            m_socket.connectToServer(path);
            if (!m_socket.waitForConnected(int(deadline.remainingTime()))) {
                m_why = path + QStringLiteral(": ")
                    + (m_socket.error() == QLocalSocket::ConnectionRefusedError
                            ? QStringLiteral("nobody listens on it")
                            : m_socket.errorString());
                m_socket.abort();
                sleepFor(deadline);
                return false;
            }
            const QString notHolder = m_verify(int(m_socket.socketDescriptor()));
            if (!notHolder.isEmpty()) {
                m_why = path + QStringLiteral(": ") + notHolder;
                m_socket.abort();
                sleepFor(deadline);
                return false;
            }
            m_reached = true;
        }
        // A socket that accepts but never greets belongs to a copy that is stopped or busy, or
        // is held by what a dead copy left behind: the caller decides by the lock.
        for (;;) {
            while (m_socket.canReadLine()) {
                const QByteArray line = m_socket.readLine(kLineLimit);
                if (!m_greeted && line == kGreeting) {
                    m_greeted = true;
                    m_socket.write(kShowRequest);
                    m_socket.flush();
                } else if (m_greeted && line == kShownAnswer) {
                    m_socket.disconnectFromServer();
                    return true;
                } else {
                    m_socket.abort();
                    sleepFor(deadline);
                    return false;
                }
            }
            if (m_socket.bytesAvailable() > kLineLimit) m_socket.abort();
            if (deadline.hasExpired()) return false;
            if (!m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                if (m_socket.state() != QLocalSocket::ConnectedState) sleepFor(deadline);
                return false;
            }
        }
    }

    // Whether the running copy's socket was ever reached; if not, why.
    bool reached() const { return m_reached; }
    QString why() const { return m_why; }

private:
    std::function<QString(QString&)> m_locate;
    std::function<QString(int)> m_verify;
    QLocalSocket m_socket;
    bool m_greeted = false;
    bool m_reached = false;
    QString m_why;
};

} // namespace

SingleInstance::SingleInstance(
    const QString& storesFolder, const QString& socketFolder, QObject* parent)
    : QObject(parent)
    , m_storesFolder(storesFolder)
    , m_socketFolder(socketFolder)
{ }

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0) {
        delete m_notifier;
        // Removed only while the lock is still ours, and only if the path still names the
        // socket this instance made: a path is not proof of whose file it is.
        const QByteArray path = QFile::encodeName(m_socketPath);
        struct stat info
        {
        };
        if (::lstat(path.constData(), &info) == 0 && info.st_dev == m_socketDevice
            && info.st_ino == m_socketInode)
            ::unlink(path.constData());
        ::close(m_listenFd);
    }
    // Releases the lock. The file stays: a start that opened it before a removal would lock
    // a file that no later start sees.
    if (m_lockFd >= 0) ::close(m_lockFd);
}

QString SingleInstance::storesFolder()
{
    return QFileInfo(UserDefaults::standardFolder()).path();
}

QString SingleInstance::runtimeFolder()
{
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString why = QStringLiteral("it is not set");
    if (!session.isEmpty()) {
        why = whyNotPrivate(session);
        if (why.isEmpty()) return session;
    }
    // Not a folder under the shared temporary folder: another user can make that one first.
    const QString fallback = stateFolder() + QStringLiteral("/instance");
    ::mkdir(QFile::encodeName(fallback).constData(), 0700);
    const QString whyNotFallback = whyNotPrivate(fallback);
    if (!whyNotFallback.isEmpty()) {
        logOut(QStringLiteral("[Quillmar] No private folder for the instance socket: "
                              "$XDG_RUNTIME_DIR cannot be used (%1), nor %2 (%3)")
                   .arg(why, fallback, whyNotFallback));
        return {};
    }
    logOut(QStringLiteral("[Quillmar] $XDG_RUNTIME_DIR cannot be used (%1): the instance socket "
                          "is kept in %2")
               .arg(why, fallback));
    return fallback;
}

SingleInstance::Claim SingleInstance::claim(const std::function<bool()>& quitRequested)
{
    if (!openLockFile()) return Claim::unavailable;
    switch (tryLock()) {
    case Lock::ours:
        return takeOver() ? Claim::claimed : Claim::unavailable;
    case Lock::failed:
        return Claim::unavailable;
    case Lock::held:
        break;
    }
    m_holder = lockHolder();
    logOut(QStringLiteral("[Quillmar] Already running, asking it to show its window"));
    RunningInstanceAsk ask([this](QString& why) { return reachableSocket(why); },
        [this](int fd) {
            if (const pid_t holder = lockHolder()) m_holder = holder;
            return whyNotHolder(fd, m_holder);
        });
    // A copy that has just started answers once its event loop runs.
    const QDeadlineTimer deadline(m_answerWaitMs);
    for (;;) {
        if (ask.advance(int(qMin<qint64>(kRoundMs, deadline.remainingTime())))) {
            ::close(m_lockFd);
            m_lockFd = -1;
            return Claim::shownRunning;
        }
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        if (quitRequested && quitRequested()) return Claim::quitRequested;
        // The copy may have ended meanwhile, after a quit that took a while.
        const Lock lock = tryLock();
        if (lock == Lock::ours) {
            logOut(QStringLiteral("[Quillmar] The running instance has ended: starting"));
            m_holder = 0;
            m_holderHost.clear();
            return takeOver() ? Claim::claimed : Claim::unavailable;
        }
        if (lock == Lock::failed) return Claim::unavailable;
        if (const pid_t holder = lockHolder()) m_holder = holder;
        if (deadline.hasExpired()) break;
    }
    QString holder = m_holder > 0 ? QStringLiteral("process %1").arg(m_holder) : QString();
    if (!m_holderHost.isEmpty())
        holder += (holder.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("on ")
            + m_holderHost;
    if (!holder.isEmpty()) holder = QStringLiteral(" (%1)").arg(holder);
    if (!ask.reached()) {
        logOut(QStringLiteral("[Quillmar] Quillmar is already running%1 but cannot be reached "
                              "(%2): not starting a second copy")
                   .arg(holder, ask.why()));
        return Claim::unreachable;
    }
    logOut(QStringLiteral("[Quillmar] Quillmar is already running%1 but not responding: not "
                          "starting a second copy")
               .arg(holder));
    return Claim::notResponding;
}

bool SingleInstance::openLockFile()
{
    if (m_lockFd >= 0) return true;
    if (m_storesFolder.isEmpty()) return false;
    const QByteArray folder = QFile::encodeName(m_storesFolder);
    // Made here as the stores would make it, if this is the first start.
    QDir().mkpath(QFileInfo(m_storesFolder).path());
    ::mkdir(folder.constData(), 0700);
    // The folder as opened is the one checked and the one the lock is made in. A link to a
    // folder of this user's (kept with the user's other settings) is followed.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        logOut(QStringLiteral("[Quillmar] Cannot open %1 for the instance lock: %2")
                   .arg(m_storesFolder, systemErrorText(errno)));
        return false;
    }
    struct stat info
    {
    };
    QString why;
    if (::fstat(dir, &info) != 0) {
        why = systemErrorText(errno);
    } else if (info.st_uid != ::geteuid()) {
        why = QStringLiteral("it belongs to another user");
    } else if ((info.st_mode & 022) != 0) {
        // Whoever may write there could take the lock file away from under a running copy.
        // The folder is this app's own: it is made so, as the stores' own folder is.
        const mode_t mode = info.st_mode & 07755;
        if (::fchmod(dir, mode) != 0)
            why = QStringLiteral("others may write in it, and it cannot be changed: %1")
                      .arg(systemErrorText(errno));
        else
            logOut(QStringLiteral("[Quillmar] Others could write in %1 (mode %2): it is now %3")
                       .arg(m_storesFolder)
                       .arg(info.st_mode & 0777, 3, 8, QLatin1Char('0'))
                       .arg(mode & 0777, 3, 8, QLatin1Char('0')));
    }
    if (why.isEmpty()) {
        m_socketName = QStringLiteral("quillmar-%1-%2.socket")
                           .arg(quint64(info.st_dev), 0, 16)
                           .arg(quint64(info.st_ino), 0, 16);
        m_lockFd = ::openat(dir, kLockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lockFd < 0) {
            logOut(QStringLiteral("[Quillmar] Cannot open the instance lock %1: %2")
                       .arg(lockPath(m_storesFolder), systemErrorText(errno)));
        }
    } else {
        logOut(QStringLiteral("[Quillmar] Cannot keep the instance lock in %1: %2")
                   .arg(m_storesFolder, why));
    }
    ::close(dir);
    if (m_lockFd < 0) return false;
    if (::fstat(m_lockFd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        logOut(QStringLiteral("[Quillmar] The instance lock %1 is not a file of this user's")
                   .arg(lockPath(m_storesFolder)));
        ::close(m_lockFd);
        m_lockFd = -1;
        return false;
    }
    return true;
}

SingleInstance::Lock SingleInstance::tryLock()
{
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(m_lockFd, F_SETLK, &lock) == 0) return Lock::ours;
    if (errno == EAGAIN || errno == EACCES) return Lock::held;
    logOut(QStringLiteral("[Quillmar] Cannot lock the instance lock %1: %2")
               .arg(lockPath(m_storesFolder), systemErrorText(errno)));
    return Lock::failed;
}

pid_t SingleInstance::lockHolder() const
{
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(m_lockFd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return 0;
    return qMax<pid_t>(0, lock.l_pid);
}

bool SingleInstance::takeOver()
{
    // No later start could reach a copy that does not listen (runtimeFolder() said why).
    if (m_socketFolder.isEmpty()) {
        ::close(m_lockFd);
        m_lockFd = -1;
        return false;
    }
    listen();
    noteSocket();
    return true;
}

void SingleInstance::listen()
{
    const QString name = m_socketFolder + u'/' + m_socketName;
    const QByteArray path = QFile::encodeName(name);
    struct sockaddr_un address
    {
    };
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path)) {
        logOut(QStringLiteral("[Quillmar] Cannot listen for later starts: the path %1 is too "
                              "long")
                   .arg(name));
        return;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // The lock is ours and the name is our stores': a socket file there was left by a copy of
    // them that is gone.
    ::unlink(path.constData());
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct stat info
    {
    };
    if (m_listenFd < 0
        || ::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(m_listenFd, 16) != 0 || ::lstat(path.constData(), &info) != 0) {
        logOut(QStringLiteral("[Quillmar] Cannot listen for later starts on %1: %2")
                   .arg(name, systemErrorText(errno)));
        if (m_listenFd >= 0) ::close(m_listenFd);
        m_listenFd = -1;
        return;
    }
    m_socketPath = name;
    m_socketDevice = info.st_dev;
    m_socketInode = info.st_ino;
    m_notifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::onConnection);
}

void SingleInstance::noteSocket()
{
    const QByteArray note = m_listenFd < 0
        ? QByteArray()
        : QFile::encodeName(m_socketPath) + '\n' + thisHost().toUtf8() + '\n';
    // Written over the old note and then cut to its length: on a full disk the file keeps the
    // block it has.
    if ((!note.isEmpty()
            && ::pwrite(m_lockFd, note.constData(), size_t(note.size()), 0) != note.size())
        || ::ftruncate(m_lockFd, note.size()) != 0)
        logOut(QStringLiteral("[Quillmar] Cannot note the instance socket in %1 (%2): later "
                              "starts cannot ask this copy to show its window")
                   .arg(lockPath(m_storesFolder), systemErrorText(errno)));
}

QString SingleInstance::reachableSocket(QString& why)
{
    const std::optional<Note> note = readNote(m_lockFd);
    if (!note) {
        why = QStringLiteral("%1 names no socket").arg(lockPath(m_storesFolder));
        return {};
    }
    m_holderHost = note->host == thisHost() ? QString() : note->host;
    const QString& path = note->socket;
    const QString folder = path.left(path.lastIndexOf(u'/'));
    if (!QDir::isAbsolutePath(path) || folder.isEmpty()) {
        why = QStringLiteral("%1 names no socket").arg(lockPath(m_storesFolder));
        return {};
    }
    const QString whyFolder = whyNotPrivate(folder);
    if (!whyFolder.isEmpty()) {
        why = QStringLiteral("%1 is in a folder that cannot be used: %2").arg(path, whyFolder);
        return {};
    }
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        why = path + QStringLiteral(": ") + systemErrorText(errno);
    else if (!S_ISSOCK(info.st_mode))
        why = path + QStringLiteral(": it is not a socket");
    else if (info.st_uid != ::geteuid())
        why = path + QStringLiteral(": it belongs to another user");
    else
        return path;
    return {};
}

void SingleInstance::onConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one request exists; anything else is ignored.
            while (socket->canReadLine()) {
                if (socket->readLine(kLineLimit) != kShowRequest) continue;
                // A start that has given up has told the user that this copy does not answer,
                // and left: a window that opens now would answer nobody.
                if (!askerWaits(*socket)) {
                    logOut(QStringLiteral("[Quillmar] A start that has since left asked to show "
                                          "the window: not shown"));
                    socket->abort();
                    return;
                }
                emit activationRequested();
                socket->write(kShownAnswer);
                socket->flush();
            }
            if (socket->bytesAvailable() > kLineLimit) socket->abort();
        });
        socket->write(kGreeting);
        socket->flush();
    }
}

} // namespace platform
