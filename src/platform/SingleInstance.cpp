#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>

#include "platform/Log.h"

namespace platform {
namespace {

// The instance greets first; only then does a later start ask. A request queued while the
// instance was stopped, by a start that has since given up, is thus never acted on.
const QByteArray kGreeting = QByteArrayLiteral("quillmar\n");
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShownAnswer = QByteArrayLiteral("shown\n");
constexpr int kLineLimit = 64;
// How often a waiting start looks at the lock again.
constexpr int kRoundMs = 100;

QString lockPath(const QString& folder)
{
    return folder + QStringLiteral("/quillmar.lock");
}

QString socketPath(const QString& folder)
{
    return folder + QStringLiteral("/quillmar.socket");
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

// A later start's conversation with the running instance, moved on a round at a time so that
// the caller can look at the lock in between.
class RunningInstanceAsk
{
public:
    explicit RunningInstanceAsk(const QString& path)
        : m_path(path)
    { }

    // True once the instance has said it shows itself.
    bool advance(int milliseconds)
    {
        const QDeadlineTimer deadline(qMax(milliseconds, 1));
        if (m_socket.state() != QLocalSocket::ConnectedState) {
            m_socket.abort();
            m_greeted = false;
            m_socket.connectToServer(m_path);
            // Not listening yet (it may be starting, or gone): try again next round.
            if (!m_socket.waitForConnected(int(deadline.remainingTime()))) {
                m_socket.abort();
                sleepFor(deadline);
                return false;
            }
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

private:
    QString m_path;
    QLocalSocket m_socket;
    bool m_greeted = false;
};

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
{ }

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0) {
        delete m_notifier;
        // Removed only while the lock is still ours, and only if the path still names the
        // socket this instance made: a path is not proof of whose file it is.
        const QByteArray path = QFile::encodeName(socketPath(m_folder));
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
        logOut(QStringLiteral("[Quillmar] No private folder for the instance lock: "
                              "$XDG_RUNTIME_DIR cannot be used (%1), nor %2 (%3)")
                   .arg(why, fallback, whyNotFallback));
        return {};
    }
    logOut(QStringLiteral("[Quillmar] $XDG_RUNTIME_DIR cannot be used (%1): the instance lock "
                          "is kept in %2")
               .arg(why, fallback));
    return fallback;
}

SingleInstance::Claim SingleInstance::claim(const std::function<bool()>& quitRequested)
{
    if (m_folder.isEmpty() || !openLockFile()) return Claim::unavailable;
    switch (tryLock()) {
    case Lock::ours:
        listen();
        return Claim::claimed;
    case Lock::failed:
        return Claim::unavailable;
    case Lock::held:
        break;
    }
    m_holder = lockHolder();
    logOut(QStringLiteral("[Quillmar] Already running, asking it to show its window"));
    RunningInstanceAsk ask(socketPath(m_folder));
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
            listen();
            return Claim::claimed;
        }
        if (lock == Lock::failed) return Claim::unavailable;
        if (const pid_t holder = lockHolder()) m_holder = holder;
        if (deadline.hasExpired()) break;
    }
    logOut(QStringLiteral("[Quillmar] Quillmar is already running%1 but not responding: not "
                          "starting a second copy")
               .arg(m_holder > 0 ? QStringLiteral(" (process %1)").arg(m_holder) : QString()));
    return Claim::notResponding;
}

bool SingleInstance::openLockFile()
{
    if (m_lockFd >= 0) return true;
    const QString path = lockPath(m_folder);
    m_lockFd = ::open(
        QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        logOut(QStringLiteral("[Quillmar] Cannot open the instance lock %1: %2")
                   .arg(path, systemErrorText(errno)));
        return false;
    }
    struct stat info
    {
    };
    if (::fstat(m_lockFd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        logOut(QStringLiteral("[Quillmar] The instance lock %1 is not a file of this user's")
                   .arg(path));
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
               .arg(lockPath(m_folder), systemErrorText(errno)));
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

void SingleInstance::listen()
{
    const QString name = socketPath(m_folder);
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
    // The lock is ours: a socket file there was left by a copy that is gone.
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
    m_socketDevice = info.st_dev;
    m_socketInode = info.st_ino;
    m_notifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::onConnection);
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
                if (socket->readLine(kLineLimit) == kShowRequest) {
                    emit activationRequested();
                    socket->write(kShownAnswer);
                    socket->flush();
                }
            }
            if (socket->bytesAvailable() > kLineLimit) socket->abort();
        });
        socket->write(kGreeting);
        socket->flush();
    }
}

} // namespace platform
