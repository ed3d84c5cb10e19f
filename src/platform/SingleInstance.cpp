#include "platform/SingleInstance.h"

#include <cerrno>
#include <csignal>

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include "platform/Log.h"

namespace platform {
namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShownAnswer = QByteArrayLiteral("shown\n");
constexpr int kAskWaitMs = 1000;

QString lockPath(const QString& folder)
{
    return folder + QStringLiteral("/quillmar.lock");
}

QString socketPath(const QString& folder)
{
    return folder + QStringLiteral("/quillmar.socket");
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
{ }

SingleInstance::~SingleInstance()
{
    if (m_server) m_server->close();
}

QString SingleInstance::runtimeFolder()
{
    // $XDG_RUNTIME_DIR, or Qt's private fallback under the temporary folder, which Qt creates
    // 0700 and refuses when another user owns it.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstance::claim()
{
    if (m_folder.isEmpty()) {
        logOut(QStringLiteral("[Quillmar] No private runtime folder: not checking for another "
                              "instance"));
        return true;
    }
    m_lock = std::make_unique<QLockFile>(lockPath(m_folder));
    // A lock whose process is gone is taken over; the time-out plays no part.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) return listen();

    if (lockHolderIsAlive()) {
        logOut(QStringLiteral("[Quillmar] Already running, asking it to show its window"));
        // A copy that has just started answers once its event loop runs.
        const QDeadlineTimer deadline(m_answerWaitMs);
        do {
            if (askRunningInstance(int(qMin<qint64>(kAskWaitMs, deadline.remainingTime())))) {
                m_lock.reset();
                return false;
            }
        } while (!deadline.hasExpired());
        logOut(QStringLiteral("[Quillmar] The running instance did not answer: starting anyway"));
    } else {
        // Held by processes a copy that is gone left behind (they inherited its descriptors).
        logOut(QStringLiteral("[Quillmar] The lock of an instance that is gone is still held: "
                              "starting anyway"));
    }
    if (!takeOverLock())
        logOut(QStringLiteral("[Quillmar] Cannot take over the instance lock (error %1)")
                   .arg(int(m_lock->error())));
    return listen();
}

bool SingleInstance::lockHolderIsAlive() const
{
    qint64 pid = 0;
    QString host, application;
    if (!m_lock->getLockInfo(&pid, &host, &application) || pid <= 0) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool SingleInstance::takeOverLock()
{
    // The old lock file stays locked by whoever holds it; a new one is made in its place.
    QFile::remove(lockPath(m_folder));
    return m_lock->tryLock(0);
}

bool SingleInstance::listen()
{
    // A socket left by a copy that was killed would refuse the listen.
    QLocalServer::removeServer(socketPath(m_folder));
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    if (!m_server->listen(socketPath(m_folder)))
        logOut(QStringLiteral("[Quillmar] Cannot listen for later starts: ")
            + m_server->errorString());
    return true;
}

bool SingleInstance::askRunningInstance(int waitMs)
{
    QDeadlineTimer deadline(qMax(waitMs, 1));
    QLocalSocket socket;
    socket.connectToServer(socketPath(m_folder));
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        // Not listening yet: wait out this round before the next try.
        QThread::msleep(quint64(qMax<qint64>(0, deadline.remainingTime())));
        return false;
    }
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) return false;
    // A socket that accepts but never answers may be held by leftovers of a copy that is gone.
    while (!socket.canReadLine()) {
        if (deadline.hasExpired()
            || !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    const bool answered = socket.readLine(64) == kShownAnswer;
    socket.disconnectFromServer();
    return answered;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one request exists; anything else is ignored.
            while (socket->canReadLine()) {
                if (socket->readLine(64) == kShowRequest) {
                    emit activationRequested();
                    socket->write(kShownAnswer);
                }
            }
            if (socket->bytesAvailable() > 64) socket->abort();
        });
    }
}

} // namespace platform
