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
#include <QLocalServer>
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

// Another start of the app, in a process of its own (see singleinstance_holder.cpp): on the
// stores in `stores`, listening in `sockets` ("-": the folders the app would use).
struct Holder
{
    QProcess process;
    QByteArray said;

    Holder(const QString& stores, const QString& sockets, const QString& mode, int answerWaitMs = 0,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QStringList arguments { stores, sockets, mode };
        if (answerWaitMs > 0) arguments << QString::number(answerWaitMs);
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationDirPath() + "/singleinstance_holder", arguments);
    }
    // Stores and socket in one folder.
    Holder(const QString& folder, const QString& mode, int answerWaitMs = 0)
        : Holder(folder, folder, mode, answerWaitMs)
    { }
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
    // How often it has said `line`, counting all it wrote so far: a line it wrote before an
    // answer that the test has seen is there.
    int count(const QByteArray& line)
    {
        while (process.state() == QProcess::Running && process.waitForReadyRead(0)) { }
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

QString lockIn(const QString& stores)
{
    return stores + "/quillmar.lock";
}

// The socket the copy on `stores` noted in its lock file, as a later start reads it.
QString notedSocket(const QString& stores)
{
    QFile lock(lockIn(stores));
    if (!lock.open(QIODevice::ReadOnly)) return {};
    return QFile::decodeName(lock.readAll().split('\n').value(0));
}

// Puts `note` in the lock file on `stores` in place of what is there, as someone who can
// write it could.
void replaceNote(const QString& stores, const QByteArray& note)
{
    QFile lock(lockIn(stores));
    QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(lock.write(note), note.size());
}

// The tests run as root here: another user's folder is one given away.
bool canGiveFoldersAway()
{
    return ::geteuid() == 0;
}

// Makes `folder` as asked: "private" (this user's only), "open" (to all), "owned" (another
// user's; see canGiveFoldersAway()) or "link" (to `target`).
void makeFolder(const QString& folder, const QString& how, const QString& target = {})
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

// An environment whose stores are in `home`, as a desktop session or a shell gives it.
QProcessEnvironment homeEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.remove("XDG_CONFIG_HOME");
    env.remove("XDG_STATE_HOME");
    return env;
}

// A listener that says what the app says to a new caller and notes every request it gets.
struct FakeCopy
{
    QLocalServer server;
    QList<QLocalSocket*> callers;
    QByteArray heard;

    explicit FakeCopy(const QString& path)
    {
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* caller = server.nextPendingConnection()) {
                callers << caller;
                QObject::connect(caller, &QLocalSocket::readyRead,
                    [this, caller] { heard += caller->readAll(); });
                caller->write("quillmar\n");
            }
        });
        server.listen(path);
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

        platform::SingleInstance second(dir.path(), dir.path());
        QCOMPARE(second.claim(), Claim::shownRunning);
        platform::SingleInstance third(dir.path(), dir.path());
        QCOMPARE(third.claim(), Claim::shownRunning);
        QTRY_COMPARE_WITH_TIMEOUT(first.count("shown"), 2, kGuardMs);
    }

    // What a copy that was killed leaves behind stops nothing, whatever its lock file says:
    // the next start takes over at once, without asking anyone.
    void leftoversOfAKilledCopyAreTakenOver_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("lock file and socket, as left") << "as left";
        // Killed while noting its socket.
        QTest::newRow("empty lock file") << "empty";
        QTest::newRow("unreadable note, plain file as socket") << "garbage";
    }
    void leftoversOfAKilledCopyAreTakenOver()
    {
        QFETCH(QString, left);
        QTemporaryDir dir;
        QString socket;
        {
            Holder killed(dir.path(), "serve");
            QVERIFY(killed.claimed());
            socket = notedSocket(dir.path());
            killed.process.kill();
            QVERIFY(killed.process.waitForFinished(kGuardMs));
        }
        QVERIFY(QFileInfo(socket).exists());
        if (left == "empty") replaceNote(dir.path(), {});
        if (left == "garbage") {
            replaceNote(dir.path(), QByteArray("\xff\x00garbage", 9));
            QVERIFY(QFile::remove(socket));
            QFile plain(socket);
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }

        platform::SingleInstance instance(dir.path(), dir.path());
        {
            LogCapture out;
            QCOMPARE(instance.claim(), Claim::claimed);
            QVERIFY2(!out.text().contains("Already running"), qPrintable(out.text()));
        }
        QCOMPARE(instance.socketPath(), socket);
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

        platform::SingleInstance next(dir.path(), dir.path());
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
        const QString socketPath = notedSocket(dir.path());
        const FileId socket = fileId(socketPath);
        const FileId lock = fileId(lockIn(dir.path()));
        if (stopped) QCOMPARE(::kill(first.pid(), SIGSTOP), 0);

        {
            platform::SingleInstance next(dir.path(), dir.path());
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
        QCOMPARE(fileId(socketPath), socket);
        QCOMPARE(fileId(lockIn(dir.path())), lock);
        // Another process that gives up in the same way.
        Holder other(dir.path(), "serve", 1000);
        QCOMPARE(other.outcome(), 4);
        if (!stopped) return;

        QCOMPARE(::kill(first.pid(), SIGCONT), 0);
        Holder later(dir.path(), "serve");
        QCOMPARE(later.outcome(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(first.count("shown"), 1, kGuardMs);
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    // A copy that greeted a start and was then stopped (a suspended job, a debugger) for
    // longer than the start waits acts, once resumed, only on a request whose asker is still
    // there: the start that gave up has said "not responding" and left, and a window that
    // opens later answers nobody.
    void aRequestWhoseAskerIsGoneIsNotActedOn_data()
    {
        QTest::addColumn<QString>("asker"); // what the asker did while the copy was stopped
        QTest::addColumn<bool>("shown");
        QTest::newRow("still waiting") << "waits" << true;
        QTest::newRow("gave up") << "closed" << false;
    }
    void aRequestWhoseAskerIsGoneIsNotActedOn()
    {
        QFETCH(QString, asker);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        Holder copy(dir.path(), "serve");
        QVERIFY(copy.claimed());
        QLocalSocket socket;
        socket.connectToServer(notedSocket(dir.path()));
        QVERIFY(socket.waitForConnected(kGuardMs));
        QTRY_VERIFY_WITH_TIMEOUT(socket.canReadLine(), kGuardMs);
        QCOMPARE(socket.readLine(), QByteArray("quillmar\n"));
        QCOMPARE(::kill(copy.pid(), SIGSTOP), 0);
        socket.write("show\n");
        QVERIFY(socket.waitForBytesWritten(kGuardMs));
        if (asker == "closed") socket.abort();
        QCOMPARE(::kill(copy.pid(), SIGCONT), 0);

        // A later start's request, answered: what came while it was stopped came first.
        Holder later(dir.path(), "serve");
        QCOMPARE(later.outcome(), 3);
        if (shown) {
            QTRY_VERIFY_WITH_TIMEOUT(socket.canReadLine(), kGuardMs);
            QCOMPARE(socket.readLine(), QByteArray("shown\n"));
        }
        QCOMPARE(copy.count("shown"), shown ? 2 : 1);
    }

    // A copy that quits removes its own socket, but never a file that only has the same name:
    // one made by a copy that started after this one's lock file was removed (a user who
    // cleaned the folder). That copy goes on serving later starts.
    void aQuitRemovesOnlyItsOwnSocket()
    {
        QTemporaryDir dir;
        auto first = std::make_unique<platform::SingleInstance>(dir.path(), dir.path());
        QCOMPARE(first->claim(), Claim::claimed);
        const QString socket = first->socketPath();
        QVERIFY(QFile::exists(socket));
        QVERIFY(QFile::remove(lockIn(dir.path())));
        QVERIFY(QFile::remove(socket));
        Holder second(dir.path(), "serve");
        QVERIFY(second.claimed());
        QCOMPARE(notedSocket(dir.path()), socket);

        first.reset();
        QVERIFY(QFile::exists(socket));
        QVERIFY(QFile::exists(lockIn(dir.path())));
        Holder later(dir.path(), "serve");
        QCOMPARE(later.outcome(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(second.count("shown"), 1, kGuardMs);

        // Its own quit takes its socket with it; the lock is free for the next start.
        second.process.terminate();
        QVERIFY(second.process.waitForFinished(kGuardMs));
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(!QFile::exists(socket));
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

    // Every start that would use the same stores finds the running copy, whatever its session
    // folder: set as the desktop's, unset (su -, sudo -u, cron, env -i), another private one,
    // or one it cannot use. Each of 20 rounds the desktop's copy and the other start come up
    // one after the other, in either order, or at once; exactly one stays and the other shows
    // it.
    void everyStartOnTheSameStoresFindsTheRunningCopy_data()
    {
        QTest::addColumn<QString>("runtime"); // the other start's; "": unset, "desktop": same
        QTest::addColumn<QString>("how"); // what the other start's folder is like
        QTest::newRow("set, the same") << "desktop"
                                       << "private";
        QTest::newRow("unset") << ""
                               << "";
        QTest::newRow("another private one") << "<tmp>/other"
                                             << "private";
        QTest::newRow("open to all") << "<tmp>/other"
                                     << "open";
        QTest::newRow("another user's") << "<tmp>/other"
                                        << "owned";
    }
    void everyStartOnTheSameStoresFindsTheRunningCopy()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, how);
        if (how == "owned" && !canGiveFoldersAway()) QSKIP("needs a folder of another user's");
        // Four homes take their rounds side by side, to keep the whole short.
        constexpr int kHomes = 4;
        struct Home
        {
            QTemporaryDir tmp, home;
            QProcessEnvironment desktop, other;
        };
        Home homes[kHomes];
        for (Home& home : homes) {
            const QString desktop = home.tmp.filePath("desktop");
            makeFolder(desktop, "private");
            QString own = runtime;
            own.replace("<tmp>", home.tmp.path());
            if (own == "desktop") own = desktop;
            if (!own.isEmpty() && own != desktop) makeFolder(own, how);
            if (QTest::currentTestFailed()) return;
            // The desktop names the user's folders; a start from su, sudo, cron or env -i has
            // only the home.
            home.other = homeEnvironment(home.home.path());
            home.desktop = home.other;
            home.desktop.insert("XDG_CONFIG_HOME", home.home.filePath(".config"));
            home.desktop.insert("XDG_STATE_HOME", home.home.filePath(".local/state"));
            home.desktop.insert("XDG_RUNTIME_DIR", desktop);
            if (own.isEmpty())
                home.other.remove("XDG_RUNTIME_DIR");
            else
                home.other.insert("XDG_RUNTIME_DIR", own);
        }

        QStringList odd;
        for (int batch = 0; batch < 20 / kHomes; ++batch) {
            // 0: the desktop's copy first; 1: the other start first; 2: both at once.
            const auto orderOf = [&](int home) { return (batch * kHomes + home) % 3; };
            std::unique_ptr<Holder> firsts[kHomes], seconds[kHomes];
            for (int i = 0; i < kHomes; ++i)
                firsts[i] = std::make_unique<Holder>(
                    "-", "-", "serve", 0, orderOf(i) == 1 ? homes[i].other : homes[i].desktop);
            for (int i = 0; i < kHomes; ++i) {
                if (orderOf(i) != 2 && !firsts[i]->claimed())
                    odd << QStringLiteral("round %1: the first start did not come up: %2")
                               .arg(batch * kHomes + i)
                               .arg(QString::fromLocal8Bit(firsts[i]->said));
                seconds[i] = std::make_unique<Holder>(
                    "-", "-", "serve", 0, orderOf(i) == 1 ? homes[i].desktop : homes[i].other);
            }
            for (int i = 0; i < kHomes; ++i) {
                Holder& first = *firsts[i];
                Holder& second = *seconds[i];
                const int outcomes[] = { first.outcome(), second.outcome() };
                Holder& up = outcomes[0] == 0 ? first : second;
                if (!((outcomes[0] == 0 && outcomes[1] == 3)
                        || (outcomes[0] == 3 && outcomes[1] == 0)))
                    odd << QStringLiteral("round %1 (order %2): %3 and %4")
                               .arg(batch * kHomes + i)
                               .arg(orderOf(i))
                               .arg(outcomes[0])
                               .arg(outcomes[1]);
                else if (!QTest::qWaitFor([&] { return up.count("shown") == 1; }, kGuardMs))
                    odd << QStringLiteral("round %1: the copy that stayed was not shown")
                               .arg(batch * kHomes + i);
                // Ended by a quit or killed in turn: the next round meets what each leaves.
                for (Holder* holder : { &first, &second }) {
                    if (batch % 2 == 0)
                        holder->process.terminate();
                    else
                        holder->process.kill();
                }
            }
            for (int i = 0; i < kHomes; ++i) {
                firsts[i]->process.waitForFinished(kGuardMs);
                seconds[i]->process.waitForFinished(kGuardMs);
            }
        }
        QVERIFY2(odd.isEmpty(), qPrintable(odd.join('\n')));
    }

    // A copy on other stores is another user's set of records (another settings folder): it
    // runs beside the first, in the same session folder, and each serves only its own later
    // starts.
    void copiesOnOtherStoresShareASessionFolder()
    {
        QTemporaryDir storesA, storesB, session;
        Holder a(storesA.path(), session.path(), "serve");
        QVERIFY(a.claimed());
        Holder b(storesB.path(), session.path(), "serve");
        QVERIFY(b.claimed());
        QVERIFY(notedSocket(storesA.path()) != notedSocket(storesB.path()));
        Holder toA(storesA.path(), session.path(), "serve");
        QCOMPARE(toA.outcome(), 3);
        Holder toB(storesB.path(), session.path(), "serve");
        QCOMPARE(toB.outcome(), 3);
        QCOMPARE(a.count("shown"), 1);
        QCOMPARE(b.count("shown"), 1);
    }

    // A start asks only a socket of this user's, in a folder no one else may enter, on which
    // the copy that holds the lock listens: whatever else the lock file names is not asked,
    // and the start says that the running copy cannot be reached (naming it), leaves with 1
    // and leaves the copy alone.
    void aNoteThatCannotBeTrustedIsNotFollowed_data()
    {
        QTest::addColumn<QString>("note"); // what the lock file names
        QTest::addColumn<QString>("why"); // what the start says of it
        QTest::newRow("nothing") << ""
                                 << "<lock> names no socket";
        QTest::newRow("a socket in a folder open to all")
            << "open"
            << "<socket> is in a folder that cannot be used: others may enter it";
        QTest::newRow("a socket in another user's folder")
            << "owned"
            << "<socket> is in a folder that cannot be used: it belongs to another user";
        QTest::newRow("a socket another process listens on")
            << "private"
            << "<socket>: process <test> listens on it, not the running copy";
        QTest::newRow("a file that is not a socket") << "file"
                                                     << "<socket>: it is not a socket";
        QTest::newRow("a socket on another machine") << "elsewhere"
                                                     << "<socket>: ";
    }
    void aNoteThatCannotBeTrustedIsNotFollowed()
    {
        QFETCH(QString, note);
        QFETCH(QString, why);
        if (note == "owned" && !canGiveFoldersAway()) QSKIP("needs a folder of another user's");
        QTemporaryDir dir, elsewhere;
        Holder copy(dir.path(), "serve");
        QVERIFY(copy.claimed());
        const QString folder = elsewhere.filePath("sockets");
        const QString socket = folder + "/quillmar.socket";
        std::unique_ptr<FakeCopy> fake;
        if (!note.isEmpty() && note != "elsewhere") {
            makeFolder(folder, note == "file" ? "private" : note);
            if (note == "file") {
                QFile plain(socket);
                QVERIFY(plain.open(QIODevice::WriteOnly));
            } else {
                fake = std::make_unique<FakeCopy>(socket);
                QVERIFY(fake->server.isListening());
            }
            if (note == "owned") QCOMPARE(::chown(QFile::encodeName(folder), 65534, 65534), 0);
        }
        if (note == "elsewhere") makeFolder(folder, "private");
        const QByteArray host
            = note == "elsewhere" ? "elsewhere.example" : QSysInfo::machineHostName().toUtf8();
        replaceNote(dir.path(),
            note.isEmpty() ? QByteArray() : QFile::encodeName(socket) + "\n" + host + "\n");

        platform::SingleInstance next(dir.path(), dir.path());
        next.setAnswerWait(1500);
        LogCapture out;
        QCOMPARE(next.claim(), Claim::unreachable);
        QCOMPARE(next.holder(), copy.pid());
        why.replace("<lock>", lockIn(dir.path()))
            .replace("<socket>", socket)
            .replace("<test>", QString::number(QCoreApplication::applicationPid()));
        const QString running = note == "elsewhere"
            ? QStringLiteral("(process %1 on elsewhere.example)").arg(copy.pid())
            : QStringLiteral("(process %1)").arg(copy.pid());
        const QString said = QStringLiteral("[Quillmar] Quillmar is already running %1 but cannot "
                                            "be reached (%2")
                                 .arg(running, why);
        QVERIFY2(out.text().contains(said), qPrintable(out.text() + "\nexpected: " + said));
        QVERIFY2(out.text().contains("): not starting a second copy"), qPrintable(out.text()));
        if (fake) {
            // Never asked; a listener that is not the copy is left at once.
            QTest::qWait(100);
            QCOMPARE(fake->heard, QByteArray());
        }
        QCOMPARE(copy.process.state(), QProcess::Running);
        QCOMPARE(copy.count("shown"), 0);
    }

    // The lock lives in the stores' own folder: one that others may write in is made this
    // user's only, as the app's own folder; another user's, or one that is not a folder,
    // refuses the start, saying why. A link to a folder of this user's is followed (settings
    // kept elsewhere and linked in).
    void theStoresFolderIsChecked_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("outcome");
        QTest::newRow("open to all") << "open" << 0;
        QTest::newRow("a link to one of this user's") << "link" << 0;
        QTest::newRow("another user's") << "owned" << 5;
    }
    void theStoresFolderIsChecked()
    {
        QFETCH(QString, how);
        QFETCH(int, outcome);
        if (how == "owned" && !canGiveFoldersAway()) QSKIP("needs a folder of another user's");
        QTemporaryDir dir, sessions, target;
        const QString stores = dir.filePath("Quillmar");
        makeFolder(stores, how, target.path());
        if (QTest::currentTestFailed()) return;
        Holder start(stores, sessions.path(), "serve");
        QCOMPARE(start.outcome(), outcome);
        const QString lock = lockIn(how == "link" ? target.path() : stores);
        if (outcome != 0) {
            QVERIFY2(start.said.contains("[Quillmar] Cannot keep the instance lock in "
                         + QFile::encodeName(stores) + ": it belongs to another user"),
                start.said.constData());
            QVERIFY(!QFile::exists(lock));
            return;
        }
        QVERIFY(QFile::exists(lock));
        QCOMPARE(QFileInfo(stores).permissions() & 0x0022, 0);
        Holder later(stores, sessions.path(), "serve");
        QCOMPARE(later.outcome(), 3);
    }

    // A start right after a quit that takes a while (the app waiting for its workers) starts
    // once the old copy is gone, not after its whole wait for an answer, and not before: the
    // old copy lets go only when the test says, once the start is seen waiting.
    void aStartRightAfterAQuitStartsOnceTheOldCopyIsGone()
    {
        QTemporaryDir dir;
        Holder old(dir.path(), "slowquit");
        QVERIFY(old.claimed());
        old.process.terminate();
        QVERIFY(old.says("leaving"));

        // Its wait for an answer is far beyond the guard: only the lock can let it start.
        Holder next(dir.path(), "serve", 10 * kGuardMs);
        QVERIFY2(next.says("[Quillmar] Already running, asking it to show its window"),
            next.said.constData());
        QVERIFY(!hasEnded(old.pid()));
        QVERIFY(!next.lines().contains("claimed"));
        old.process.write("\n");
        QVERIFY(old.process.waitForFinished(kGuardMs));
        QCOMPARE(old.process.exitCode(), 0);
        QVERIFY2(next.claimed(), next.said.constData());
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
        platform::SingleInstance instance(dir.path(), dir.path());
        QCOMPARE(instance.claim(), Claim::claimed);
        QSignalSpy shown(&instance, &platform::SingleInstance::activationRequested);
        QLocalSocket socket;
        socket.connectToServer(instance.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        QTRY_VERIFY(socket.canReadLine());
        QCOMPARE(socket.readLine(), QByteArray("quillmar\n"));
        socket.write("quit\nshow it\n");
        QVERIFY(socket.waitForBytesWritten(2000));
        QTest::qWait(100);
        QCOMPARE(shown.count(), 0);
    }

    // Without a private session folder ($XDG_RUNTIME_DIR unset, or one another user can
    // reach), the check still works: the socket is in a folder under the user's own home,
    // whatever another user has made in the shared temporary folder. The hostile folder is
    // left untouched.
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
        makeFolder(hostile, how, elsewhere.path());
        if (QTest::currentTestFailed()) return;
        if (how == "link")
            QVERIFY(QFile::setPermissions(elsewhere.path(), QFileDevice::Permissions(0x7777)));
        QProcessEnvironment env = homeEnvironment(home.path());
        env.insert("TMPDIR", tmp.path());
        env.insert("XDG_STATE_HOME", home.filePath("state"));
        if (runtime.isEmpty())
            env.remove("XDG_RUNTIME_DIR");
        else
            env.insert("XDG_RUNTIME_DIR", runtime);

        Holder first("-", "-", "serve", 0, env);
        QVERIFY2(first.claimed(), first.said.constData());
        Holder second("-", "-", "serve", 0, env);
        QCOMPARE(second.outcome(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(first.count("shown"), 1, kGuardMs);
        const QString fallback = home.filePath("state/Quillmar/instance");
        QCOMPARE(QFileInfo(notedSocket(home.filePath(".config/Quillmar"))).path(), fallback);
        QCOMPARE(QFileInfo(fallback).permissions() & 0x0077, 0);
        QCOMPARE(QDir(how == "link" ? elsewhere.path() : hostile)
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList());
    }

    // A fallback folder that is not private either refuses the start, saying why, when no
    // copy runs; when one runs, the start still finds it by the stores' lock and shows it.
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
        QTemporaryDir home, elsewhere, session;
        const QString fallback = home.filePath("state/Quillmar/instance");
        QVERIFY(QDir().mkpath(QFileInfo(fallback).path()));
        if (how == "owned" && !canGiveFoldersAway()) QSKIP("needs a folder of another user's");
        makeFolder(fallback, how, elsewhere.path());
        if (QTest::currentTestFailed()) return;
        QProcessEnvironment env = homeEnvironment(home.path());
        env.insert("XDG_STATE_HOME", home.filePath("state"));
        env.remove("XDG_RUNTIME_DIR");
        {
            Holder start("-", "-", "serve", 0, env);
            QCOMPARE(start.outcome(), 5);
            QVERIFY2(start.said.contains("[Quillmar] No private folder for the instance socket: "
                                         "$XDG_RUNTIME_DIR cannot be used (it is not set), nor "
                         + QFile::encodeName(fallback)),
                start.said.constData());
        }
        QCOMPARE(QDir(how == "link" ? elsewhere.path() : fallback)
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList());

        QProcessEnvironment desktop = env;
        makeFolder(session.filePath("run"), "private");
        desktop.insert("XDG_RUNTIME_DIR", session.filePath("run"));
        Holder running("-", "-", "serve", 0, desktop);
        QVERIFY2(running.claimed(), running.said.constData());
        Holder start("-", "-", "serve", 0, env);
        QCOMPARE(start.outcome(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(running.count("shown"), 1, kGuardMs);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
