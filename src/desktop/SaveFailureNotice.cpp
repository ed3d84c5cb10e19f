/*
 * Turns save failures from the watched stores and from recordings into desktop notifications.
 * failed() records each failing subject and reports whether its record is new. gather() queues it
 * and starts the one-shot ticker. On the tick, tellUntold builds one notice, grouped by reason.
 * saved() drops a subject, and once no subject of that record still fails, the record can be told
 * again and its queued entries are discarded. The held-history and copies-left notices skip the
 * gathering and are shown at once under their own titles.
 */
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
    // Several keys map to one name, so they count as one record: a failing settings key and the
    // secret-store flag key are told once, as "Your settings".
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
    // Any key that begins with the key GlobalShortcuts builds from an empty name counts as a
    // shortcut, whatever its suffix.
    if (key.startsWith(platform::GlobalShortcuts::storageKey(QString())))
        return QStringLiteral("Your keyboard shortcut");
    return names.value(key, QStringLiteral("Your changes"));
}

bool isOutOfSpace(const QString& reason)
{
    // Matches only when the reason contains the C library's own message for ENOSPC or EDQUOT, in
    // the current locale.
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

SaveFailureNotice::SaveFailureNotice(
    NotificationService& notifications, platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_notifications(notifications)
    , m_gathering(clock.createTicker(this))
{
    connect(m_gathering.get(), &platform::Ticker::tick, this, [this] {
        // Stopped first, so the ticker fires once per window. The next failure starts a fresh
        // window.
        m_gathering->stop();
        tellUntold();
    });
}

void SaveFailureNotice::watch(platform::UserDefaults& store)
{
    connect(&store, &platform::UserDefaults::writeFailed, this,
        [this, &store](const QString& key, const QString& reason) {
            const QString record = recordName(key);
            if (!failed(QStringLiteral("defaults/") + key, record)) return;
            gather(Untold { record, reason, true, store.isUnsaved(key) });
        });
    connect(&store, &platform::UserDefaults::valueChanged, this,
        [this](const QString& key) { saved(QStringLiteral("defaults/") + key); });
}

void SaveFailureNotice::recordingFailed(const QString& reason)
{
    if (!failed(kRecordings, kRecordingName)) return;
    // A recording is never a stored record, and it is never retried.
    gather(Untold { kRecordingName, reason, false, false });
}

void SaveFailureNotice::recordingSaved()
{
    saved(kRecordings);
}

void SaveFailureNotice::historyHeld(const QString& reason)
{
    // Told once until historySaved clears the flag, however often the history is held in between.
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
    // An empty list shows nothing. One path switches the wording to the singular.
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
    // The subject is recorded even when the record was already told, so saved() can track it. If
    // key A told "Your settings", a failing key B of the same record returns false and is not
    // queued.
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
    // The record stays told while any other subject of it still fails.
    for (const QString& other : std::as_const(m_failing))
        if (other == record) return;
    // Saved again: a later failure of the record is told anew.
    m_told.remove(record);
    // Queued entries of a record saved within the window are dropped, so the notice no longer
    // names it.
    m_untold.removeIf([&](const Untold& untold) { return untold.record == record; });
}

void SaveFailureNotice::gather(Untold untold)
{
    m_untold.append(std::move(untold));
    // The other saves of the moment (reported from the stores' writer threads, or the
    // dictation's recording) join this one's notice.
    if (!m_gathering->isActive()) m_gathering->start(gatherWindow);
}

void SaveFailureNotice::tellUntold()
{
    // One sentence per reason, naming every record it stopped; most often there is one.
    QMap<QString, QList<Untold>> groups;
    // QMap sorts by reason, so this list keeps the order in which reasons first appeared.
    QStringList order;
    for (const Untold& untold : std::as_const(m_untold)) {
        if (!groups.contains(untold.reason)) order.append(untold.reason);
        groups[untold.reason].append(untold);
    }
    m_untold.clear();
    QStringList parts;
    for (const QString& reason : std::as_const(order)) {
        QStringList stored;
        QStringList retried;
        bool recording = false;
        for (const Untold& untold : groups.value(reason)) {
            // Recording entries only set the flag, so the recording is named last, after the
            // stored records.
            if (!untold.stored) {
                recording = true;
                continue;
            }
            stored.append(untold.record);
            if (untold.retried) retried.append(untold.record);
        }
        // The recording last: "Your history and the recording".
        QStringList records = stored;
        if (recording) records.append(kRecordingName);
        QString part
            = QStringLiteral("%1 could not be saved: %2.").arg(listOfRecords(records), reason);
        if (!stored.isEmpty()) part += QStringLiteral(" What was saved before is kept.");
        if (!retried.isEmpty()) {
            QString change;
            // When only some records are retried, they are named: stored ["Your settings", "Your
            // history"] with retried ["Your history"] gives "the changes to your history are".
            if (retried.size() < stored.size()) {
                const QString named = listOfRecords(retried);
                change = QStringLiteral("the changes to ") + named.at(0).toLower() + named.mid(1)
                    + QStringLiteral(" are");
            } else {
                change = retried.size() == 1 ? QStringLiteral("the change is")
                                             : QStringLiteral("the changes are");
            }
            // Running out of space gets a "free some disk space" sentence. Any other reason gives
            // the store's retry interval instead.
            if (isOutOfSpace(reason))
                part += QStringLiteral(" Free some disk space: %1 saved as soon as there is room.")
                            .arg(change);
            else
                part += QStringLiteral(" Quillmar tries again every %1 seconds and when it quits.")
                            .arg(platform::UserDefaults::retryInterval.count());
        }
        if (recording)
            part += stored.isEmpty()
                ? QStringLiteral(" The dictation goes on without it.")
                : QStringLiteral(" The dictation goes on without the recording.");
        parts.append(part);
    }
    // Empty when saved() cleared every queued entry before the tick, so no notification is shown.
    if (parts.isEmpty()) return;
    const QString body = parts.join(u' ');
    platform::logOut(QStringLiteral("[SaveFailureNotice] ") + body);
    m_notifications.showNotification(title, body, false);
}
