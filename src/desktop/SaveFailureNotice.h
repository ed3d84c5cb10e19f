#pragma once

#include <chrono>
#include <memory>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "platform/Clock.h"

namespace platform {
class UserDefaults;
}

class NotificationService;

// Tells the user when Quillmar cannot save: a store's record or a recording. Each record is
// named once while it fails: a record that starts failing is told even while others are; it is
// told again only after it has been saved. The records that start failing within
// `gatherWindow` of the first (one full disk fails the settings, the history, the statistics
// and the recording of a dictation within a second) share one notice that names them all.
class SaveFailureNotice : public QObject
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Quillmar - Cannot Save");
    static inline const QString historyTitle = QStringLiteral("Quillmar - History Not Saved");
    static inline const QString copyLeftTitle = QStringLiteral("Quillmar - Old Copy Not Deleted");
    static constexpr std::chrono::milliseconds gatherWindow { 2000 };

    explicit SaveFailureNotice(NotificationService& notifications,
        platform::Clock& clock = platform::Clock::system(), QObject* parent = nullptr);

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
    // Failures wait to be told with the others of the moment.
    bool isGathering() const { return m_gathering->isActive(); }

private:
    struct Untold
    {
        QString record;
        QString reason;
        // A store's record, not the recording.
        bool stored;
        // The store keeps the change and saves it when it can.
        bool retried;
    };
    // `subject` is one failing thing (a store's key); `record` the name the user knows it by.
    // True when the record was not told yet.
    bool failed(const QString& subject, const QString& record);
    void saved(const QString& subject);
    void gather(Untold untold);
    void tellUntold();

    NotificationService& m_notifications;
    // Runs from the first untold failure until the notice that names it and those that follow.
    std::unique_ptr<platform::Ticker> m_gathering;
    // Failing subjects and their record's name.
    QHash<QString, QString> m_failing;
    // Records told while they fail.
    QSet<QString> m_told;
    QList<Untold> m_untold;
    bool m_historyHeldNotified = false;
};
