#pragma once

#include <QDBusConnection>
#include <QObject>

#include "platform/NotificationCenter.h"

namespace platform {

// org.freedesktop.Notifications on the session bus, called asynchronously.
class DBusNotificationCenter : public QObject, public NotificationCenter
{
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    // The sound naming specification's name for a new message.
    static inline const QString soundName = QStringLiteral("message-new-instant");

    explicit DBusNotificationCenter(const QDBusConnection& bus, QObject* parent = nullptr);

    // The desktop decides what may be shown; "granted" means a notification server answers.
    void requestAuthorization(AuthorizationCallback done) override;
    void add(const Notification& notification, DeliveryCallback done) override;

private:
    QDBusConnection m_bus;
};

} // namespace platform
