/*
 * Reveals a file by asking a file manager over the D-Bus FileManager1 interface to select it, and
 * opens its folder through a UrlOpener when that call fails. reveal() sends ShowItems
 * asynchronously and returns at once. The watcher's handler then reports through revealed(), with
 * true only when the bus call succeeded. system() builds one instance on the session bus with the
 * desktop opener.
 */
#include "platform/FileRevealer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

#include "platform/Log.h"
#include "platform/UrlOpener.h"

namespace platform {

DBusFileRevealer::DBusFileRevealer(const QDBusConnection& bus, UrlOpener& fallback, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_fallback(fallback)
{ }

void DBusFileRevealer::reveal(const QString& path)
{
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    auto message = QDBusMessage::createMethodCall(service,
        QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
    message << QStringList { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) } << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, path](QDBusPendingCallWatcher* call) {
            // deleteLater, not delete: the watcher is still emitting finished while this runs.
            call->deleteLater();
            if (!call->isError()) {
                emit revealed(path, true);
                return;
            }
            const QString folder = QFileInfo(path).absolutePath();
            if (!m_fallback.openUrl(QUrl::fromLocalFile(folder)))
                logOut(QStringLiteral("[FileRevealer] Could not show ") + path
                    + QStringLiteral(": ") + call->error().message());
            emit revealed(path, false);
        });
}

FileRevealer& FileRevealer::system()
{
    static auto* revealer
        = new DBusFileRevealer(QDBusConnection::sessionBus(), UrlOpener::system());
    return *revealer;
}

} // namespace platform
