#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace platform {
class UserDefaults;
}

class NotificationService;

// Tells the user when Quillmar cannot save: a store's record or a recording. Once per outage:
// the first failure posts a notification; the next one only comes after everything that
// failed has been saved again.
class SaveFailureNotice : public QObject
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Quillmar - Cannot Save");
    static inline const QString historyTitle = QStringLiteral("Quillmar - History Not Saved");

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

private:
    void failed(const QString& subject, const QString& body);
    void saved(const QString& subject);

    NotificationService& m_notifications;
    QSet<QString> m_failing;
    bool m_notified = false;
    bool m_historyHeldNotified = false;
};
