#include <csignal>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSysInfo>
#include <QTest>

#include "platform/SingleInstance.h"

namespace {

// Another process holding the lock, as another start of the app would.
struct Holder
{
    QProcess process;
    explicit Holder(const QString& folder, const QString& mode)
    {
        process.start(
            QCoreApplication::applicationDirPath() + "/singleinstance_holder", { folder, mode });
    }
    ~Holder()
    {
        process.kill();
        process.waitForFinished();
    }
    bool claimed()
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(10000)) return false;
        return process.readLine() == "claimed\n";
    }
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
    // The next start, from another process, is stopped and shows `instance`, which answers
    // from this process's event loop, as the app does.
    static void aLaterStartIsStoppedAndShows(
        const QString& folder, platform::SingleInstance& instance)
    {
        QSignalSpy shown(&instance, &platform::SingleInstance::activationRequested);
        Holder later(folder, "serve");
        QTRY_VERIFY_WITH_TIMEOUT(later.process.state() == QProcess::NotRunning, 30000);
        QCOMPARE(later.process.exitCode(), 3);
        QCOMPARE(shown.count(), 1);
    }

private slots:
    // A running copy that answers stops every later start and shows itself for each.
    void aSecondStartAsksTheFirstToShow()
    {
        QTemporaryDir dir;
        Holder first(dir.path(), "serve");
        QVERIFY(first.claimed());

        platform::SingleInstance second(dir.path());
        QVERIFY(!second.claim());
        platform::SingleInstance third(dir.path());
        QVERIFY(!third.claim());
        QByteArray said;
        QTRY_COMPARE((said += first.process.readAll()).count("shown\n"), 2);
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
        aLaterStartIsStoppedAndShows(dir.path(), instance);
    }

    // A copy that aborted can leave children that inherited its descriptors, the lock and the
    // listening socket among them: they hold the lock but answer nothing. They do not stop
    // the next start.
    void aLockHeldByWhatADeadCopyLeftIsTakenOver()
    {
        QTemporaryDir dir;
        Holder dead(dir.path(), "orphan");
        QVERIFY(dead.claimed());
        QVERIFY(dead.process.waitForFinished(10000));
        const pid_t child = pid_t(dead.process.readLine().trimmed().toInt());
        QVERIFY(child > 0);
        QCOMPARE(::kill(child, 0), 0);

        platform::SingleInstance next(dir.path());
        const bool claimed = next.claim();
        ::kill(child, SIGKILL);
        QVERIFY(claimed);
        aLaterStartIsStoppedAndShows(dir.path(), next);
    }

    // A live copy that never answers (hung before its event loop) stops a start only while
    // it may still be starting.
    void aCopyThatNeverAnswersDoesNotStopTheStart()
    {
        QTemporaryDir dir;
        Holder hung(dir.path(), "silent");
        QVERIFY(hung.claimed());
        platform::SingleInstance next(dir.path());
        next.setAnswerWait(1500);
        QVERIFY(next.claim());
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
