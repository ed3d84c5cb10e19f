/*
 * Talks to the desktop's notification server over the session bus without blocking. Each call goes
 * out asynchronously, and whenAnswered runs its callback on the center's thread once the reply or
 * error arrives. Authorization is a GetServerInformation probe, and each notification is a Notify
 * call that carries sound hints, the app's desktop entry and an escaped body.
 */
#include "platform/DBusNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform {
namespace {

void whenAnswered(const QDBusPendingCall& call, QObject* context,
    std::function<void(const QDBusPendingCall&)> done)
{
    // The watcher is parented to context, so destroying the center also drops its pending
    // callbacks; a finished watcher deletes itself later.
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [done = std::move(done)](QDBusPendingCallWatcher* finished) {
            done(*finished);
            finished->deleteLater();
        });
}

} // namespace

NotificationCenter& NotificationCenter::system()
{
    // Created on first use and never deleted, so it outlives any reply still pending.
    static auto* center = new DBusNotificationCenter(QDBusConnection::sessionBus());
    return *center;
}

DBusNotificationCenter::DBusNotificationCenter(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
{ }

void DBusNotificationCenter::requestAuthorization(AuthorizationCallback done)
{
    const auto message = QDBusMessage::createMethodCall(
        service, path, service, QStringLiteral("GetServerInformation"));
    whenAnswered(m_bus.asyncCall(message), this, [done](const QDBusPendingCall& call) {
        if (!done) return;
        if (call.isError())
            done(false, call.error().message());
        else
            done(true, QString());
    });
}

void DBusNotificationCenter::add(const Notification& notification, DeliveryCallback done)
{
    QVariantMap hints;
    if (notification.sound)
        hints.insert(QStringLiteral("sound-name"), soundName);
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    // The installed menu entry and icon, so the server shows ours.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quillmar"));
    auto message = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // replaces_id 0: always a new notification. Servers read a subset of markup in the body
    // (not in the summary): a transcript's "<b>" or "&" must arrive as text.
    message << QStringLiteral("Quillmar") << uint(0) << QStringLiteral("quillmar")
            << notification.title << notification.body.toHtmlEscaped() << QStringList() << hints
            << int(-1);
    whenAnswered(m_bus.asyncCall(message), this, [done](const QDBusPendingCall& call) {
        if (done) done(call.isError() ? call.error().message() : QString());
    });
}

} // namespace platform
