#pragma once

#include <memory>

#include <QObject>
#include <QString>

class QLocalServer;
class QLockFile;

namespace platform {

// One Quillmar per user session: a lock file and a local socket in the session's runtime
// folder. A tray app has no system that does this for it; a second copy would put a second
// icon in the tray and find every shortcut taken.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `folder`: where the lock and the socket live; runtimeFolder() in the application.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR, or a private folder of this user under the temporary folder; empty
    // when no such folder can be had.
    static QString runtimeFolder();

    // True when this process is now the session's instance and listens for others (also when
    // no runtime folder exists: then nothing is shared). False when another one runs and
    // answered: it has then been asked to show its main window. Only a live instance that
    // answers stops a start: a lock left held by processes that are not one (children a failed
    // copy forked, say) or by one that never answers is taken over.
    bool claim();

    // How long a live lock holder may take to answer (it may still be starting).
    void setAnswerWait(int milliseconds) { m_answerWaitMs = milliseconds; }

signals:
    // A later start asked this instance to show itself.
    void activationRequested();

private:
    bool askRunningInstance(int waitMs);
    bool lockHolderIsAlive() const;
    bool takeOverLock();
    bool listen();
    void onConnection();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    int m_answerWaitMs = 10000;
};

} // namespace platform
