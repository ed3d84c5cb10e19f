/*
 * Drives the notification service through the session bus against a fake notification server that
 * each test creates and removes again. The tests cover the permission request on first use, which
 * is answered later, new notifications instead of replacements, escaping of the body, the sound
 * hints and the beep callback, and the behaviour when no server is registered. Replies arrive
 * asynchronously, so the QTRY_ macros keep the event loop running while they poll. The server
 * object records each request it receives in calls.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

#include "platform/DBusNotificationCenter.h"
#include "desktop/NotificationService.h"
#include "support/FakeNotificationServer.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

class TestNotificationsDBus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QUILLMAR_REQUIRE_ENV("dbus");
        // Every test needs a connected session bus.
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void firstUseAsksOnceWithoutWaiting()
    {
        NotificationServer server;
        platform::DBusNotificationCenter center(QDBusConnection::sessionBus());
        LogCapture out;
        // An empty beep callback: no sound matters here.
        NotificationService service(center, [] {});
        service.showNotification("Quillmar - Ready", "Speech model loaded.", false);
        // Checked right after the call: the service must not block waiting for the permission
        // answer.
        QVERIFY(!out.text().contains("Permission granted")); // the answer comes later
        QTRY_VERIFY(out.lines().contains("[NotificationService] Permission granted: true"));
        // The notification is sent once the permission answer has come.
        QTRY_COMPARE(server.object.calls.size(), 1);
    }

    // Nothing replaces an earlier notification: the same text twice is two notifications.
    void identicalPostsAreTwoNotifications()
    {
        NotificationServer server;
        platform::DBusNotificationCenter center(QDBusConnection::sessionBus());
        NotificationService service(center, [] {});
        const QString title = "Quillmar - Microphone Access Needed";
        const QString body = "Please enable microphone access in System Settings > Privacy & "
                             "Security > Microphone.";
        service.showNotification(title, body, true);
        service.showNotification(title, body, true);
        QTRY_COMPARE(server.object.calls.size(), 2);
        for (const auto& call : std::as_const(server.object.calls)) {
            QCOMPARE(call.appName, QString("Quillmar"));
            // A replaces id of zero on both requests makes each one a new notification.
            QCOMPARE(call.replacesId, 0u);
            QCOMPARE(call.summary, title);
            // In the body the > and & characters arrive as entities; the summary above keeps the
            // raw text.
            QCOMPARE(call.body,
                "Please enable microphone access in System Settings &gt; Privacy &amp; "
                "Security &gt; Microphone.");
        }
    }

    // The body is read as markup by the servers, the summary as plain text.
    void bodyArrivesAsText()
    {
        NotificationServer server;
        platform::DBusNotificationCenter center(QDBusConnection::sessionBus());
        NotificationService service(center, [] {});
        service.showNotification("Quillmar - <b>Error</b>", "Say <b>bold</b> & \"quote\"", false);
        QTRY_COMPARE(server.object.calls.size(), 1);
        // The summary passes through unescaped, markup included.
        QCOMPARE(server.object.calls.first().summary, QString("Quillmar - <b>Error</b>"));
        QCOMPARE(server.object.calls.first().body,
            QString("Say &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quote&quot;"));
    }

    void soundHintAndBeep_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::newRow("with sound") << true;
        QTest::newRow("without sound") << false;
    }
    void soundHintAndBeep()
    {
        QFETCH(bool, sound);
        NotificationServer server;
        platform::DBusNotificationCenter center(QDBusConnection::sessionBus());
        int beeps = 0;
        NotificationService service(center, [&beeps] { ++beeps; });
        service.showNotification(
            "Quillmar - Model Not Ready", "The speech model is still loading.", sound);
        // The beep is counted synchronously, before any reply from the server.
        QCOMPARE(beeps, sound ? 1 : 0); // at once, not after the server answered
        QTRY_COMPARE(server.object.calls.size(), 1);
        const QVariantMap hints = server.object.calls.first().hints;
        // With sound the hints name a sound and do not suppress it; without sound no sound name is
        // sent and suppress-sound is true. The desktop entry is sent in both cases.
        QCOMPARE(hints.value("sound-name").toString(),
            sound ? QString("message-new-instant") : QString());
        QCOMPARE(hints.value("suppress-sound").toBool(), !sound);
        QCOMPARE(hints.value("desktop-entry").toString(), QString("quillmar"));
    }

    // No notification server: the failures are only printed, the beep still sounds.
    void noServer()
    {
        // No server is created here, so nothing may own the service name, including a server left
        // over from an earlier test.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            platform::DBusNotificationCenter::service));
        platform::DBusNotificationCenter center(QDBusConnection::sessionBus());
        int beeps = 0;
        LogCapture out;
        NotificationService service(center, [&beeps] { ++beeps; });
        service.showNotification("Quillmar - Error", "Failed to load model: no file", true);
        // The beep does not depend on the bus: it sounds although both calls fail.
        QCOMPARE(beeps, 1);
        // The failed permission request counts as not granted and logs its error; the failure of
        // the notification itself follows and is only logged.
        QTRY_VERIFY(out.lines().contains("[NotificationService] Permission granted: false"));
        QVERIFY(out.text().contains("[NotificationService] Permission error: "));
        QTRY_VERIFY(out.text().contains("[NotificationService] Failed to show notification: "));
    }
};

QTEST_GUILESS_MAIN(TestNotificationsDBus)
#include "tst_notifications_dbus.moc"
