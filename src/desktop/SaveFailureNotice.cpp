#include "desktop/SaveFailureNotice.h"

#include <QHash>

#include "platform/GlobalShortcuts.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "settings/UserSettings.h"
#include "desktop/NotificationService.h"

namespace {

const QString kRecordings = QStringLiteral("recordings");

// What the user lost the change of, by the store's key (other keys: "Your changes").
QString recordName(const QString& key)
{
    static const QHash<QString, QString> names {
        { UserSettings::storageKey, QStringLiteral("Your settings") },
        { UserSettings::apiKeyInSecretStoreKey, QStringLiteral("Your settings") },
        { QStringLiteral("transcriptionHistory"), QStringLiteral("Your history") },
        { QStringLiteral("dictationStatistics"), QStringLiteral("Your statistics") },
        { QStringLiteral("customVocabulary"), QStringLiteral("Your vocabulary") },
        { QStringLiteral("quickPhrases"), QStringLiteral("Your text shortcuts") },
        { QStringLiteral("userProfile"), QStringLiteral("Your account details") },
        { QStringLiteral("lastUpdateCheck"), QStringLiteral("Your update settings") },
        { QStringLiteral("skippedVersion"), QStringLiteral("Your update settings") },
        { QStringLiteral("autoCheckForUpdates"), QStringLiteral("Your update settings") },
    };
    if (key.startsWith(platform::GlobalShortcuts::storageKey(QString())))
        return QStringLiteral("Your keyboard shortcut");
    return names.value(key, QStringLiteral("Your changes"));
}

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
                QStringLiteral("%1 could not be saved: %2. What was saved before is kept.")
                    .arg(recordName(key), reason));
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
        = QStringLiteral("Your long history could not be backed up: %1. New dictations are not "
                         "saved until it is; free some disk space and they will be saved within "
                         "a minute.")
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
