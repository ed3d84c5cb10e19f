/*
 * Records notifications sent over D-Bus and answers server-information queries with fixed values;
 * NotificationServer exports that recorder on a session-bus connection of its own under the
 * service name and path, and removes both when destroyed.
 */
#include "support/FakeNotificationServer.h"

#include "platform/DBusNotificationCenter.h"

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& icon,
    const QString& summary, const QString& body, const QStringList& actions,
    const QVariantMap& hints, int timeout)
{
    Q_UNUSED(icon);
    Q_UNUSED(actions);
    calls.append({ appName, replacesId, summary, body, hints, timeout });
    // Each call's id is its position in calls, so the first call answers 1; replacesId is only
    // stored.
    return uint(calls.size());
}

QString FakeNotificationServer::GetServerInformation(
    QString& vendor, QString& version, QString& specVersion)
{
    vendor = "Quillmar tests";
    version = "1";
    specVersion = "1.2";
    return "fake-notifications";
}

NotificationServer::NotificationServer()
    : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-server"))
{
    bus.registerObject(
        platform::DBusNotificationCenter::path, &object, QDBusConnection::ExportAllSlots);
    bus.registerService(platform::DBusNotificationCenter::service);
}

NotificationServer::~NotificationServer()
{
    bus.unregisterService(platform::DBusNotificationCenter::service);
    bus.unregisterObject(platform::DBusNotificationCenter::path);
}
