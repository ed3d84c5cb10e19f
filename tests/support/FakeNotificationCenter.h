#pragma once

#include <QList>

#include "platform/NotificationCenter.h"

// Records what is posted; answers at once.
class FakeNotificationCenter : public platform::NotificationCenter
{
public:
    int authorizationRequests = 0;
    QList<platform::Notification> posted;
    QString failure; // the error every post answers with; empty for success

    void requestAuthorization(AuthorizationCallback done) override
    {
        ++authorizationRequests;
        if (done) done(true, QString());
    }
    void add(const platform::Notification& notification, DeliveryCallback done) override
    {
        posted.append(notification);
        if (done) done(failure);
    }
};
