#include "platform/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include "platform/Log.h"

namespace platform {
namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
constexpr int kWaitMs = 2000;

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
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        logOut(QStringLiteral("[Quillmar] Already running, asking it to show its window"));
        if (!askRunningInstance())
            logOut(QStringLiteral("[Quillmar] The running instance did not answer"));
        return false;
    }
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

bool SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(m_folder));
    if (!socket.waitForConnected(kWaitMs)) return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(kWaitMs)) return false;
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one request exists; anything else is ignored.
            while (socket->canReadLine()) {
                if (socket->readLine(64) == kShowRequest) emit activationRequested();
            }
            if (socket->bytesAvailable() > 64) socket->abort();
        });
    }
}

} // namespace platform
