#pragma once

#include <functional>

#include <QString>

namespace platform {

struct Notification
{
    QString identifier;
    QString title;
    QString body;
    bool sound = false; // the desktop's default notification sound
};

// The desktop's notification service. Answers arrive later, on the main thread.
class NotificationCenter
{
public:
    using AuthorizationCallback = std::function<void(bool granted, const QString& error)>;
    using DeliveryCallback = std::function<void(const QString& error)>; // empty on success

    virtual ~NotificationCenter() = default;
    virtual void requestAuthorization(AuthorizationCallback done) = 0;
    // Shown at once; a notification never replaces an earlier one.
    virtual void add(const Notification& notification, DeliveryCallback done) = 0;

    static NotificationCenter& system();
};

} // namespace platform
