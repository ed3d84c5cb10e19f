#pragma once

#include <functional>

#include <sys/types.h>

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace platform {

// One Quillmar per user session: a lock file and a local socket in a folder only this user
// owns. A tray app has no system that does this for it; a second copy would put a second icon
// in the tray, find every shortcut taken and save its stores over the first one's.
//
// The lock is a POSIX record lock: the kernel holds it for exactly as long as the process that
// took it lives, and names that process. Children a copy forked do not inherit it, so whatever
// a dead copy left behind never blocks a start, and a lock that is held always belongs to a
// live copy. Such a copy is never replaced, whether it answers or not. One SingleInstance per
// process and folder: a process shares its record locks among all its descriptors.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        claimed, // this process is now the session's instance and listens for later starts
        shownRunning, // another copy runs and was asked to show its main window
        notResponding, // another copy runs and holds the lock, but did not answer in time
        quitRequested, // the wait for an answer was cut short by a quit
        unavailable, // no private folder, or its lock cannot be used: nothing is certain
    };

    // `folder`: where the lock and the socket live; runtimeFolder() in the application.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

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

    // How long a live lock holder may take to answer (it may still be starting).
    void setAnswerWait(int milliseconds) { m_answerWaitMs = milliseconds; }

signals:
    // A later start asked this instance to show itself.
    void activationRequested();

private:
    enum class Lock { ours, held, failed };
    bool openLockFile();
    Lock tryLock();
    pid_t lockHolder() const;
    void listen();
    void onConnection();

    QString m_folder;
    int m_lockFd = -1;
    int m_listenFd = -1;
    // The socket file this instance made: only that one is removed when it ends.
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    QSocketNotifier* m_notifier = nullptr;
    pid_t m_holder = 0;
    int m_answerWaitMs = 10000;
};

} // namespace platform
