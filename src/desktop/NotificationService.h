#pragma once

#include <functional>

#include <QObject>
#include <QString>

namespace platform {
class NotificationCenter;
}

// Posts short desktop notifications ("Quillmar - ..." titles) without waiting for them.
class NotificationService : public QObject
{
    Q_OBJECT
public:
    // Asks the notification centre for permission once, without waiting for the answer.
    NotificationService(platform::NotificationCenter& center, std::function<void()> beep,
        QObject* parent = nullptr);
    static NotificationService& shared();

    void showNotification(const QString& title, const QString& body, bool sound);

private:
    platform::NotificationCenter& m_center;
    std::function<void()> m_beep;
};
