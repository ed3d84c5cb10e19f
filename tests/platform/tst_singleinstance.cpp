#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSysInfo>
#include <QTest>

#include "platform/SingleInstance.h"

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    // The first claim wins; a later one fails and makes the first show itself.
    void aSecondStartAsksTheFirstToShow()
    {
        QTemporaryDir dir;
        platform::SingleInstance first(dir.path());
        QVERIFY(first.claim());
        QSignalSpy shown(&first, &platform::SingleInstance::activationRequested);

        platform::SingleInstance second(dir.path());
        QVERIFY(!second.claim());
        QTRY_COMPARE(shown.count(), 1);
        platform::SingleInstance third(dir.path());
        QVERIFY(!third.claim());
        QTRY_COMPARE(shown.count(), 2);
    }

    // A copy that was killed leaves its lock and socket behind: the next start takes over.
    void leftoversOfAKilledCopyAreTakenOver()
    {
        QTemporaryDir dir;
        QFile lock(dir.filePath("quillmar.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // On this machine, by a process that no longer exists.
        lock.write("999999999\nquillmar\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        QFile socket(dir.filePath("quillmar.socket"));
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();

        platform::SingleInstance instance(dir.path());
        QVERIFY(instance.claim());
        QSignalSpy shown(&instance, &platform::SingleInstance::activationRequested);
        platform::SingleInstance later(dir.path());
        QVERIFY(!later.claim());
        QTRY_COMPARE(shown.count(), 1);
    }

    // Only the one request counts; other bytes on the socket show nothing.
    void otherTalkIsIgnored()
    {
        QTemporaryDir dir;
        platform::SingleInstance instance(dir.path());
        QVERIFY(instance.claim());
        QSignalSpy shown(&instance, &platform::SingleInstance::activationRequested);
        QLocalSocket socket;
        socket.connectToServer(dir.filePath("quillmar.socket"));
        QVERIFY(socket.waitForConnected(2000));
        socket.write("quit\nshow it\n");
        QVERIFY(socket.waitForBytesWritten(2000));
        QTest::qWait(100);
        QCOMPARE(shown.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
