/*
 * Wraps a platform notification center. It asks for authorization once, at construction, then
 * posts each notification under a fresh identifier and beeps locally when sound is requested. The
 * outcomes of both requests are only logged.
 */
#include "desktop/NotificationService.h"

#include <QUuid>

#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

using platform::logOut;

NotificationService::NotificationService(
    platform::NotificationCenter& center, std::function<void()> beep, QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_beep(std::move(beep))
{
    // The authorization answer is logged but not stored, so showNotification posts whether or not
    // permission was granted.
    m_center.requestAuthorization([](bool granted, const QString& error) {
        if (!error.isEmpty())
            logOut(QStringLiteral("[NotificationService] Permission error: ") + error);
        logOut(QStringLiteral("[NotificationService] Permission granted: ")
            + (granted ? QStringLiteral("true") : QStringLiteral("false")));
    });
}

NotificationService& NotificationService::shared()
{
    // Created on first use and never deleted, so the instance lives until the process ends; C++
    // initializes a function-local static only once.
    static auto* service
        = new NotificationService(platform::NotificationCenter::system(), platform::beep);
    return *service;
}

void NotificationService::showNotification(const QString& title, const QString& body, bool sound)
{
    platform::Notification notification;
    // A new UUID for each call, upper-cased and without braces, so each notification gets its own
    // identifier.
    notification.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    notification.title = title;
    notification.body = body;
    notification.sound = sound;
    m_center.add(notification, [](const QString& error) {
        if (!error.isEmpty())
            logOut(QStringLiteral("[NotificationService] Failed to show notification: ") + error);
    });
    // Not waiting for the delivery: the beep sounds even if the desktop shows nothing.
    if (sound && m_beep) m_beep();
}
