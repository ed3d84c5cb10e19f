#pragma once

#include <functional>

#include <sys/types.h>

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace platform {

// One Quillmar per user's stores: a lock file in the stores' own folder, and a local socket in
// a folder only this user may enter. A tray app has no system that does this for it; a second
// copy would put a second icon in the tray, find every shortcut taken and save its stores over
// the first one's.
//
// The lock guards the stores, so it lives beside them: every start that would use the same
// stores finds it, whatever its session ($XDG_RUNTIME_DIR set, unset as under su, sudo, cron
// or env -i, or another one). It is a POSIX record lock: the kernel holds it for exactly as long
// as the process that took it lives, and names that process. Children a copy forked do not
// inherit it, so whatever a dead copy left behind never blocks a start, and a lock that is held
// always belongs to a live copy. Such a copy is never replaced, whether it answers or not. One
// SingleInstance per process and stores: a process shares its record locks among all its
// descriptors.
//
// The socket stays in the session's folder, where a copy may be reached; the copy that holds
// the lock notes its socket in the lock file, so that a start from another session can ask it
// too. A start talks only to a socket of this user's, in a folder no one else may enter, whose
// listener is the process that holds the lock.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        claimed, // this process now holds the stores and listens for later starts
        shownRunning, // another copy runs and was asked to show its main window
        notResponding, // another copy holds the stores and was reached, but did not answer
        unreachable, // another copy holds the stores, but its socket could not be reached
        quitRequested, // the wait for an answer was cut short by a quit
        unavailable, // no lock or no private folder to listen in: nothing is certain
    };

    // `storesFolder`: the folder of the stores this process uses, where the lock lives
    // (storesFolder() in the application). `socketFolder`: where it listens once it holds the
    // lock (runtimeFolder()); empty when there is none.
    SingleInstance(
        const QString& storesFolder, const QString& socketFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The folder of the user's stores: $XDG_CONFIG_HOME/Quillmar.
    static QString storesFolder();

    // $XDG_RUNTIME_DIR when it is a folder of this user's that no one else may enter; otherwise
    // "Quillmar/instance" in the user's state folder, made so. Empty when neither can be had.
    static QString runtimeFolder();

    // Takes the lock, or asks the copy that holds it to show its main window. While it waits
    // for an answer, it looks again for the lock on each round (the copy may be quitting), and
    // runs the pending events so that `quitRequested` can report a quit that came meanwhile.
    Claim claim(const std::function<bool()>& quitRequested = {});

    // The process that holds the lock, when claim() found another; 0 when the kernel does not
    // say (a process in another PID namespace).
    pid_t holder() const { return m_holder; }
    // The machine that holder runs on when it is not this one (stores in a home shared over
    // the network); empty otherwise.
    QString holderHost() const { return m_holderHost; }

    // Where this process listens, once it has claimed; empty otherwise.
    QString socketPath() const { return m_socketPath; }

    // How long a live lock holder may take to answer (it may still be starting).
    void setAnswerWait(int milliseconds) { m_answerWaitMs = milliseconds; }

signals:
    // A later start asked this instance to show itself, and is still there to be answered.
    void activationRequested();

private:
    enum class Lock { ours, held, failed };
    bool openLockFile();
    Lock tryLock();
    pid_t lockHolder() const;
    bool takeOver();
    void listen();
    void noteSocket();
    QString reachableSocket(QString& why);
    void onConnection();

    QString m_storesFolder;
    QString m_socketFolder;
    // This process's socket's name: one per stores, so that copies on other stores may share
    // a session's folder.
    QString m_socketName;
    QString m_socketPath;
    int m_lockFd = -1;
    int m_listenFd = -1;
    // The socket file this instance made: only that one is removed when it ends.
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    QSocketNotifier* m_notifier = nullptr;
    pid_t m_holder = 0;
    QString m_holderHost;
    int m_answerWaitMs = 10000;
};

} // namespace platform
