#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace platform {
class UserDefaults;
}

class NotificationService;

// Tells the user when Quillmar cannot save: a store's record or a recording. Each record is
// named once while it fails: a record that starts failing is told even while others are; it is
// told again only after it has been saved. The records that fail in one turn of the event loop
// (a dictation's history and statistics) share one notice.
class SaveFailureNotice : public QObject
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Quillmar - Cannot Save");
    static inline const QString historyTitle = QStringLiteral("Quillmar - History Not Saved");
    static inline const QString copyLeftTitle = QStringLiteral("Quillmar - Old Copy Not Deleted");

    explicit SaveFailureNotice(NotificationService& notifications, QObject* parent = nullptr);

    // Follows every write of the store.
    void watch(platform::UserDefaults& store);
    void recordingFailed(const QString& reason);
    void recordingSaved();
    // The stored history is held (its long record could not be copied aside): this run's
    // dictations are not saved. Told in its own notice, whatever else failed before; again
    // only after historySaved.
    void historyHeld(const QString& reason);
    void historySaved();
    // A clear deleted the history but not these old copies of it; later saves try again.
    void historyCopiesLeft(const QStringList& paths);

private:
    struct Untold
    {
        QString record;
        QString reason;
        // The store keeps the change and saves it when it can.
        bool retried;
    };
    // `subject` is one failing thing (a store's key); `record` the name the user knows it by.
    // True when the record was not told yet.
    bool failed(const QString& subject, const QString& record);
    void saved(const QString& subject);
    void tellUntold();

    NotificationService& m_notifications;
    // Failing subjects and their record's name.
    QHash<QString, QString> m_failing;
    // Records told while they fail.
    QSet<QString> m_told;
    QList<Untold> m_untold;
    bool m_historyHeldNotified = false;
};
