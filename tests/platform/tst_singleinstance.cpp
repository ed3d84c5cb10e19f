#include <csignal>
#include <cstring>
#include <memory>
#include <vector>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/SingleInstance.h"
#include "support/LogCapture.h"

namespace {

using Claim = platform::SingleInstance::Claim;

// A hang guard, not a claim of speed: the machine may be busy with other work.
constexpr int kGuardMs = 30000;

// Another start of the app, in a process of its own (see singleinstance_holder.cpp).
struct Holder
{
    QProcess process;
    QByteArray said;

    Holder(const QString& folder, const QString& mode, int answerWaitMs = 0,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QStringList arguments { folder, mode };
        if (answerWaitMs > 0) arguments << QString::number(answerWaitMs);
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationDirPath() + "/singleinstance_holder", arguments);
    }
    ~Holder()
    {
        if (process.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process.processId()), SIGCONT);
        process.kill();
        process.waitForFinished();
    }
    pid_t pid() const { return pid_t(process.processId()); }
    QList<QByteArray> lines() const { return said.split('\n'); }
    // Until it has said `line` (true) or has ended without saying it (false).
    bool says(const QByteArray& line)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            said += process.readAll();
            if (lines().contains(line)) return true;
            if (process.state() == QProcess::NotRunning || waited.elapsed() > kGuardMs)
                return false;
            process.waitForReadyRead(100);
        }
    }
    bool claimed() { return says("claimed"); }
    // How its start went: 0 when it claimed and runs, else its exit status; -1 if undecided.
    int outcome()
    {
        if (claimed()) return 0;
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(kGuardMs))
            return -1;
        said += process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    int count(const QByteArray& line)
    {
        said += process.readAll();
        return int(lines().count(line));
    }
};

// Whether a process has ended (a child not yet reaped counts as ended).
bool hasEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

FileId fileId(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return { info.st_dev, info.st_ino };
}

// A socket file nobody listens on any more, as a copy that was killed leaves it.
bool makeStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address
    {
    };
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::listen(fd, 1) == 0;
    ::close(fd);
    return made;
}

// The tests run as root here: another user's folder is one given away.
bool canGiveFoldersAway()
{
    return ::geteuid() == 0;
}

// Makes `folder` one that is not private, as another user could leave it: "link" (to
// `target`), "open" (to all) or "owned" (another user's; see canGiveFoldersAway()).
void makeNotPrivate(const QString& folder, const QString& how, const QString& target)
{
    if (how == "link") {
        QVERIFY(QFile::link(target, folder));
        return;
    }
    const QByteArray path = QFile::encodeName(folder);
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(path.constData(), how == "open" ? 0777 : 0700), 0);
    if (how == "owned") QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
}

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
        QTRY_VERIFY_WITH_TIMEOUT(later.process.state() == QProcess::NotRunning, kGuardMs);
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
        QCOMPARE(second.claim(), Claim::shownRunning);
        platform::SingleInstance third(dir.path());
        QCOMPARE(third.claim(), Claim::shownRunning);
        QTRY_COMPARE(first.count("shown"), 2);
    }

    // What a copy that was killed leaves behind stops nothing, whatever its lock file says:
    // the next start takes over at once, without asking anyone.
    void leftoversOfAKilledCopyAreTakenOver_data()
    {
        QTest::addColumn<QByteArray>("lockText");
        QTest::addColumn<QString>("socket");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        QTest::newRow("process gone, socket file left") << "999999999\nquillmar\n" + host + "\n"
                                                        << "stale";
        // Its number now belongs to another program.
        QTest::newRow("process number reused")
            << QByteArray("<live>\nquillmar\n" + host + "\n") << "stale";
        // Killed between making the file and writing to it.
        QTest::newRow("empty lock file") << QByteArray() << "none";
        QTest::newRow("unreadable lock, plain file as socket")
            << QByteArray("\xff\x00garbage", 9) << "file";
    }
    void leftoversOfAKilledCopyAreTakenOver()
    {
        QFETCH(QByteArray, lockText);
        QFETCH(QString, socket);
        QTemporaryDir dir;
        QProcess other;
        other.start("sleep", { "600" });
        QVERIFY(other.waitForStarted());
        lockText.replace("<live>", QByteArray::number(other.processId()));
        QFile lock(dir.filePath("quillmar.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(lockText);
        lock.close();
        if (socket == "stale") QVERIFY(makeStaleSocket(dir.filePath("quillmar.socket")));
        if (socket == "file") {
            QFile plain(dir.filePath("quillmar.socket"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }

        platform::SingleInstance instance(dir.path());
        {
            LogCapture out;
            QCOMPARE(instance.claim(), Claim::claimed);
            QVERIFY2(!out.text().contains("Already running"), qPrintable(out.text()));
        }
        other.kill();
        other.waitForFinished();
        aLaterStartIsStoppedAndShows(dir.path(), instance);
    }

    // A copy that aborted can leave children that inherited its descriptors, the lock and the
    // listening socket among them: they hold the files open but answer nothing. They do not
    // stop the next start.
    void aLockHeldByWhatADeadCopyLeftIsTakenOver()
    {
        QTemporaryDir dir;
        Holder dead(dir.path(), "orphan");
        QVERIFY(dead.claimed());
        QVERIFY(dead.process.waitForFinished(kGuardMs));
        dead.said += dead.process.readAll();
        const pid_t child = pid_t(dead.lines().value(dead.lines().indexOf("claimed") + 1).toInt());
        QVERIFY(child > 0);
        QCOMPARE(::kill(child, 0), 0);

        platform::SingleInstance next(dir.path());
        const Claim claimed = next.claim();
        ::kill(child, SIGKILL);
        QCOMPARE(claimed, Claim::claimed);
        aLaterStartIsStoppedAndShows(dir.path(), next);
    }

    // A live copy that does not answer (hung before its event loop, or stopped: a suspended
    // job, a debugger) is never replaced: the next start gives up and leaves the copy's lock
    // and socket alone. Resumed, the copy serves later starts, and does not act on the request
    // of the start that gave up.
    void aCopyThatDoesNotAnswerIsNeverReplaced_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("stopped") << "serve" << true;
        QTest::newRow("hung before its event loop") << "silent" << false;
    }
    void aCopyThatDoesNotAnswerIsNeverReplaced()
    {
        QFETCH(QString, mode);
        QFETCH(bool, stopped);
        QTemporaryDir dir;
        Holder first(dir.path(), mode);
        QVERIFY(first.claimed());
        const FileId socket = fileId(dir.filePath("quillmar.socket"));
        const FileId lock = fileId(dir.filePath("quillmar.lock"));
        if (stopped) QCOMPARE(::kill(first.pid(), SIGSTOP), 0);

        {
            platform::SingleInstance next(dir.path());
            next.setAnswerWait(1500);
            LogCapture out;
            QCOMPARE(next.claim(), Claim::notResponding);
            QCOMPARE(next.holder(), first.pid());
            QVERIFY2(out.lines().contains(
                         QStringLiteral("[Quillmar] Quillmar is already running (process %1) but "
                                        "not responding: not starting a second copy")
                             .arg(first.pid())),
                qPrintable(out.text()));
        }
        QCOMPARE(fileId(dir.filePath("quillmar.socket")), socket);
        QCOMPARE(fileId(dir.filePath("quillmar.lock")), lock);
        // Another process that gives up in the same way.
        Holder other(dir.path(), "serve", 1000);
        QCOMPARE(other.outcome(), 4);
        if (!stopped) return;

        QCOMPARE(::kill(first.pid(), SIGCONT), 0);
        Holder later(dir.path(), "serve");
        QCOMPARE(later.outcome(), 3);
        QTRY_COMPARE(first.count("shown"), 1);
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    // A copy that quits removes its own socket, but never a file that only has the same name:
    // one made by a copy that started after this one's lock file was removed (a user who
    // cleaned the folder). That copy goes on serving later starts.
    void aQuitRemovesOnlyItsOwnSocket()
    {
        QTemporaryDir dir;
        auto first = std::make_unique<platform::SingleInstance>(dir.path());
        QCOMPARE(first->claim(), Claim::claimed);
        QVERIFY(QFile::exists(dir.filePath("quillmar.socket")));
        QVERIFY(QFile::remove(dir.filePath("quillmar.lock")));
        QVERIFY(QFile::remove(dir.filePath("quillmar.socket")));
        Holder second(dir.path(), "serve");
        QVERIFY(second.claimed());

        first.reset();
        QVERIFY(QFile::exists(dir.filePath("quillmar.socket")));
        QVERIFY(QFile::exists(dir.filePath("quillmar.lock")));
        Holder later(dir.path(), "serve");
        QCOMPARE(later.outcome(), 3);
        QTRY_COMPARE(second.count("shown"), 1);

        // Its own quit takes its socket with it; the lock is free for the next start.
        second.process.terminate();
        QVERIFY(second.process.waitForFinished(kGuardMs));
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(!QFile::exists(dir.filePath("quillmar.socket")));
        Holder next(dir.path(), "serve");
        QCOMPARE(next.outcome(), 0);
    }

    // Two starts at the same moment (autostart and a launcher, a double click): exactly one
    // stays up and the other shows it, every time. The one that stays is ended by a quit or
    // killed in turn, so that the next pair also meets what each kind of end leaves behind.
    // Ten folders take their rounds side by side, to keep the whole short.
    void twoStartsAtOnceLeaveExactlyOne()
    {
        constexpr int kFolders = 10;
        QTemporaryDir dirs[kFolders];
        int both = 0, none = 0;
        QStringList odd;
        for (int round = 0; round < 100 / kFolders; ++round) {
            std::vector<std::unique_ptr<Holder>> pairs;
            for (const QTemporaryDir& dir : dirs) {
                pairs.push_back(std::make_unique<Holder>(dir.path(), "serve"));
                pairs.push_back(std::make_unique<Holder>(dir.path(), "serve"));
            }
            for (int folder = 0; folder < kFolders; ++folder) {
                Holder& a = *pairs[2 * folder];
                Holder& b = *pairs[2 * folder + 1];
                const int outcomes[] = { a.outcome(), b.outcome() };
                const int up = int(outcomes[0] == 0) + int(outcomes[1] == 0);
                if (up == 2) ++both;
                if (up == 0) ++none;
                if (up != 1 || outcomes[0] + outcomes[1] != 3)
                    odd << QStringLiteral("round %1 in folder %2: %3 and %4")
                               .arg(round)
                               .arg(folder)
                               .arg(outcomes[0])
                               .arg(outcomes[1]);
                Holder& winner = outcomes[0] == 0 ? a : b;
                if (round % 2 == 0)
                    winner.process.terminate();
                else
                    winner.process.kill();
            }
            for (auto& holder : pairs)
                holder->process.waitForFinished(kGuardMs);
        }
        QVERIFY2(odd.isEmpty(),
            qPrintable(QStringLiteral("both up %1, none up %2 in 100 rounds:\n").arg(both).arg(none)
                + odd.join('\n')));
    }

    // A start right after a quit that takes a while (the app waiting for its workers) starts
    // once the old copy is gone, not after its whole wait for an answer.
    void aStartRightAfterAQuitStartsOnceTheOldCopyIsGone()
    {
        QTemporaryDir dir;
        Holder old(dir.path(), "slowquit");
        QVERIFY(old.claimed());
        old.process.terminate();
        QVERIFY(old.says("leaving"));
        QVERIFY(!hasEnded(old.pid()));

        // Its wait for an answer is far beyond the guard: only the lock can let it start.
        Holder next(dir.path(), "serve", 10 * kGuardMs);
        QVERIFY2(next.claimed(), next.said.constData());
        QVERIFY(old.process.waitForFinished(kGuardMs));
        QCOMPARE(old.process.exitCode(), 0);
        QVERIFY2(next.lines().contains("[Quillmar] Already running, asking it to show its window"),
            next.said.constData());
        QVERIFY(next.lines().contains("[Quillmar] The running instance has ended: starting"));
        Holder later(dir.path(), "serve");
        QCOMPARE(later.outcome(), 3);
    }

    // A quit while the start waits for a copy that does not answer ends the start at once,
    // without claiming.
    void aQuitWhileWaitingEndsTheStart()
    {
        QTemporaryDir dir;
        Holder hung(dir.path(), "silent");
        QVERIFY(hung.claimed());
        Holder next(dir.path(), "serve", 10 * kGuardMs);
        QVERIFY(next.says("[Quillmar] Already running, asking it to show its window"));
        next.process.terminate();
        QCOMPARE(next.outcome(), 6);
        QVERIFY(!hasEnded(hung.pid()));
    }

    // Only the one request counts; other bytes on the socket show nothing.
    void otherTalkIsIgnored()
    {
        QTemporaryDir dir;
        platform::SingleInstance instance(dir.path());
        QCOMPARE(instance.claim(), Claim::claimed);
        QSignalSpy shown(&instance, &platform::SingleInstance::activationRequested);
        QLocalSocket socket;
        socket.connectToServer(dir.filePath("quillmar.socket"));
        QVERIFY(socket.waitForConnected(2000));
        QTRY_VERIFY(socket.canReadLine());
        QCOMPARE(socket.readLine(), QByteArray("quillmar\n"));
        socket.write("quit\nshow it\n");
        QVERIFY(socket.waitForBytesWritten(2000));
        QTest::qWait(100);
        QCOMPARE(shown.count(), 0);
    }

    // Without a private session folder ($XDG_RUNTIME_DIR unset, or one another user can
    // reach), the check still works: from a folder under the user's own home, whatever another
    // user has made in the shared temporary folder. The hostile folder is left untouched.
    void withoutAPrivateSessionFolderTheCheckStillWorks_data()
    {
        QTest::addColumn<QString>("runtime"); // the $XDG_RUNTIME_DIR given; empty: unset
        QTest::addColumn<QString>("made"); // what another user made there first
        // Where Qt would make one: named after the user.
        const QString temporary
            = "<tmp>/runtime-" + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
        QTest::newRow("unset, temporary folder another user's") << "" << temporary + ":owned";
        QTest::newRow("unset, temporary folder open to all") << "" << temporary + ":open";
        QTest::newRow("unset, temporary folder a link") << "" << temporary + ":link";
        QTest::newRow("another user's") << "<tmp>/run"
                                        << "<tmp>/run:owned";
        QTest::newRow("open to all") << "<tmp>/run"
                                     << "<tmp>/run:open";
        QTest::newRow("a link") << "<tmp>/run"
                                << "<tmp>/run:link";
    }
    void withoutAPrivateSessionFolderTheCheckStillWorks()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, made);
        QTemporaryDir tmp, home, elsewhere;
        runtime.replace("<tmp>", tmp.path());
        made.replace("<tmp>", tmp.path());
        const QString hostile = made.section(':', 0, 0);
        const QString how = made.section(':', 1);
        if (how == "owned" && !canGiveFoldersAway()) QSKIP("needs a folder of another user's");
        makeNotPrivate(hostile, how, elsewhere.path());
        if (QTest::currentTestFailed()) return;
        if (how == "link")
            QVERIFY(QFile::setPermissions(elsewhere.path(), QFileDevice::Permissions(0x7777)));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tmp.path());
        env.insert("HOME", home.path());
        env.insert("XDG_STATE_HOME", home.filePath("state"));
        if (runtime.isEmpty())
            env.remove("XDG_RUNTIME_DIR");
        else
            env.insert("XDG_RUNTIME_DIR", runtime);

        Holder first("-", "serve", 0, env);
        QVERIFY2(first.claimed(), first.said.constData());
        Holder second("-", "serve", 0, env);
        QCOMPARE(second.outcome(), 3);
        QTRY_COMPARE(first.count("shown"), 1);
        const QString fallback = home.filePath("state/Quillmar/instance");
        QVERIFY(QFile::exists(fallback + "/quillmar.socket"));
        QCOMPARE(QFileInfo(fallback).permissions() & 0x0077, 0);
        QCOMPARE(QDir(how == "link" ? elsewhere.path() : hostile)
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList());
    }

    // A fallback folder that is not private either refuses the start, saying why.
    void aFallbackFolderThatIsNotPrivateRefusesTheStart_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("open to all") << "open";
        QTest::newRow("a link") << "link";
        QTest::newRow("another user's") << "owned";
    }
    void aFallbackFolderThatIsNotPrivateRefusesTheStart()
    {
        QFETCH(QString, how);
        QTemporaryDir home, elsewhere;
        const QString fallback = home.filePath("state/Quillmar/instance");
        QVERIFY(QDir().mkpath(QFileInfo(fallback).path()));
        if (how == "owned" && !canGiveFoldersAway()) QSKIP("needs a folder of another user's");
        makeNotPrivate(fallback, how, elsewhere.path());
        if (QTest::currentTestFailed()) return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_STATE_HOME", home.filePath("state"));
        env.remove("XDG_RUNTIME_DIR");
        Holder start("-", "serve", 0, env);
        QCOMPARE(start.outcome(), 5);
        QVERIFY2(start.said.contains("[Quillmar] No private folder for the instance lock: "
                                     "$XDG_RUNTIME_DIR cannot be used (it is not set), nor "
                     + QFile::encodeName(fallback)),
            start.said.constData());
        QVERIFY(!QFile::exists(fallback + "/quillmar.lock"));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
