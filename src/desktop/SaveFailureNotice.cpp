#include "desktop/SaveFailureNotice.h"

#include <cerrno>
#include <cstring>

#include <QHash>
#include <QMap>

#include "platform/GlobalShortcuts.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "settings/UserSettings.h"
#include "desktop/NotificationService.h"

namespace {

const QString kRecordings = QStringLiteral("recordings");
const QString kRecordingName = QStringLiteral("The recording");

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

bool isOutOfSpace(const QString& reason)
{
    return reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))
        || reason.contains(QString::fromLocal8Bit(std::strerror(EDQUOT)));
}

// "Your settings", "Your settings and your statistics", "Your a, your b and your c".
QString listOfRecords(const QStringList& records)
{
    QStringList names;
    for (const QString& record : records)
        names.append(names.isEmpty() ? record : record.at(0).toLower() + record.mid(1));
    if (names.size() == 1) return names.first();
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

SaveFailureNotice::SaveFailureNotice(NotificationService& notifications, QObject* parent)
    : QObject(parent)
    , m_notifications(notifications)
{ }

void SaveFailureNotice::watch(platform::UserDefaults& store)
{
    connect(&store, &platform::UserDefaults::writeFailed, this,
        [this, &store](const QString& key, const QString& reason) {
            const QString record = recordName(key);
            if (!failed(QStringLiteral("defaults/") + key, record)) return;
            const bool first = m_untold.isEmpty();
            m_untold.append(Untold { record, reason, store.isUnsaved(key) });
            // The other records failing in this turn (reported from the writer thread) join it.
            if (first)
                QMetaObject::invokeMethod(
                    this, &SaveFailureNotice::tellUntold, Qt::QueuedConnection);
        });
    connect(&store, &platform::UserDefaults::valueChanged, this,
        [this](const QString& key) { saved(QStringLiteral("defaults/") + key); });
}

void SaveFailureNotice::recordingFailed(const QString& reason)
{
    if (!failed(kRecordings, kRecordingName)) return;
    const QString body
        = QStringLiteral("The recording could not be saved: %1. The dictation goes on without it.")
              .arg(reason);
    platform::logOut(QStringLiteral("[SaveFailureNotice] ") + body);
    m_notifications.showNotification(title, body, false);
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

void SaveFailureNotice::historyCopiesLeft(const QStringList& paths)
{
    if (paths.isEmpty()) return;
    const bool one = paths.size() == 1;
    const QString body
        = QStringLiteral("Your history is cleared, but %1 could not be deleted: %2. Quillmar "
                         "tries again as it saves new dictations; you can also delete %3 "
                         "yourself.")
              .arg(one ? QStringLiteral("an old copy of it") : QStringLiteral("old copies of it"),
                  paths.join(QStringLiteral(", ")),
                  one ? QStringLiteral("it") : QStringLiteral("them"));
    platform::logOut(QStringLiteral("[SaveFailureNotice] ") + body);
    m_notifications.showNotification(copyLeftTitle, body, false);
}

bool SaveFailureNotice::failed(const QString& subject, const QString& record)
{
    m_failing.insert(subject, record);
    if (m_told.contains(record)) return false;
    m_told.insert(record);
    return true;
}

void SaveFailureNotice::saved(const QString& subject)
{
    const auto it = m_failing.constFind(subject);
    if (it == m_failing.cend()) return;
    const QString record = it.value();
    m_failing.erase(it);
    for (const QString& other : std::as_const(m_failing))
        if (other == record) return;
    // Saved again: a later failure of the record is told anew.
    m_told.remove(record);
    m_untold.removeIf([&](const Untold& untold) { return untold.record == record; });
}

void SaveFailureNotice::tellUntold()
{
    // One sentence per reason and outlook; most often there is one.
    QMap<QPair<QString, bool>, QStringList> groups;
    QList<QPair<QString, bool>> order;
    for (const Untold& untold : std::as_const(m_untold)) {
        const QPair<QString, bool> group { untold.reason, untold.retried };
        if (!groups.contains(group)) order.append(group);
        groups[group].append(untold.record);
    }
    m_untold.clear();
    QStringList parts;
    for (const auto& group : std::as_const(order)) {
        const QStringList& records = groups.value(group);
        QString part = QStringLiteral("%1 could not be saved: %2. What was saved before is kept.")
                           .arg(listOfRecords(records), group.first);
        const QString change = records.size() == 1 ? QStringLiteral("the change is")
                                                   : QStringLiteral("the changes are");
        if (group.second && isOutOfSpace(group.first))
            part += QStringLiteral(" Free some disk space: %1 saved as soon as there is room.")
                        .arg(change);
        else if (group.second)
            part += QStringLiteral(" Quillmar tries again every %1 seconds and when it quits.")
                        .arg(platform::UserDefaults::retryInterval.count());
        parts.append(part);
    }
    if (parts.isEmpty()) return;
    const QString body = parts.join(u' ');
    platform::logOut(QStringLiteral("[SaveFailureNotice] ") + body);
    m_notifications.showNotification(title, body, false);
}
