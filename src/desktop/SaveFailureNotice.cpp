#include "desktop/SaveFailureNotice.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "desktop/NotificationService.h"

namespace {

const QString kRecordings = QStringLiteral("recordings");

} // namespace

SaveFailureNotice::SaveFailureNotice(NotificationService& notifications, QObject* parent)
    : QObject(parent)
    , m_notifications(notifications)
{ }

void SaveFailureNotice::watch(platform::UserDefaults& store)
{
    connect(&store, &platform::UserDefaults::writeFailed, this,
        [this](const QString& key, const QString& reason) {
            failed(QStringLiteral("defaults/") + key,
                QStringLiteral("Your changes could not be saved: %1. What was saved before is "
                               "kept.")
                    .arg(reason));
        });
    connect(&store, &platform::UserDefaults::valueChanged, this,
        [this](const QString& key) { saved(QStringLiteral("defaults/") + key); });
}

void SaveFailureNotice::recordingFailed(const QString& reason)
{
    failed(kRecordings,
        QStringLiteral("The recording could not be saved: %1. The dictation goes on without it.")
            .arg(reason));
}

void SaveFailureNotice::recordingSaved()
{
    saved(kRecordings);
}

void SaveFailureNotice::historyHeld(const QString& reason)
{
    if (m_historyHeldNotified) return;
    m_historyHeldNotified = true;
    const QString body
        = QStringLiteral("The long stored history could not be copied aside (%1), so it is kept "
                         "as it is and this session's dictations are not saved. Free some disk "
                         "space, then restart Quillmar; once there is room, the dictations are "
                         "saved even before the restart.")
              .arg(reason);
    platform::logOut(QStringLiteral("[SaveFailureNotice] ") + body);
    m_notifications.showNotification(historyTitle, body, false);
}

void SaveFailureNotice::historySaved()
{
    m_historyHeldNotified = false;
}

void SaveFailureNotice::failed(const QString& subject, const QString& body)
{
    m_failing.insert(subject);
    if (m_notified) return;
    m_notified = true;
    platform::logOut(QStringLiteral("[SaveFailureNotice] ") + body);
    m_notifications.showNotification(title, body, false);
}

void SaveFailureNotice::saved(const QString& subject)
{
    if (!m_failing.remove(subject)) return;
    if (m_failing.isEmpty()) m_notified = false;
}
