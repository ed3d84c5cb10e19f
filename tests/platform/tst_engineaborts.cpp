#include <csignal>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// The processes of a session, other than its leader.
QList<qint64> othersInSession(qint64 session)
{
    QList<qint64> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == session) continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // After the command's closing parenthesis: state, parent, group, session.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 3 && fields[3].toLongLong() == session) found.append(pid);
    }
    return found;
}

} // namespace

// An internal check of the speech engine that fails ends the app, and nothing of it stays
// behind: ggml's own handling forks a debugger helper per failing thread, and with two at once
// those wait for each other for ever, holding every descriptor the app had (the
// single-instance lock among them) and ignoring SIGTERM.
class TestEngineAborts : public QObject
{
    Q_OBJECT
private slots:
    void aFailedCheckIsLoggedAndLeavesNothingBehind()
    {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        // A session of its own, so that whatever it forks can be found.
        probe.setChildProcessModifier([] { ::setsid(); });
        probe.start(QCoreApplication::applicationDirPath() + "/engine_abort_probe", { "report" });
        QVERIFY(probe.waitForStarted());
        const qint64 session = probe.processId();
        const bool ended = probe.waitForFinished(30000);
        const QString output = QString::fromUtf8(probe.readAll());
        QList<qint64> left;
        QTRY_VERIFY_WITH_TIMEOUT((left = othersInSession(session)).isEmpty(), 5000);
        for (const qint64 pid : left)
            ::kill(pid_t(pid), SIGKILL);
        QVERIFY2(ended, qPrintable(output));
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        QVERIFY2(output.count("[WhisperService] The speech engine failed, Quillmar stops: ") == 1,
            qPrintable(output));
        QVERIFY2(output.contains("worker's check failed"), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestEngineAborts)
#include "tst_engineaborts.moc"
