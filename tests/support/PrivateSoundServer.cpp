/*
 * Runs a private PulseAudio daemon whose socket, FIFO, pid file and log live in a temporary
 * folder, and drives it through pactl and signals. start() launches the daemon and polls until it
 * answers, then records its pid. kill(), exit(), pause() and resume() act on that pid and do
 * nothing while none is recorded. The destructor resumes and then kills, so a paused server does
 * not outlive the test.
 */
#include "support/PrivateSoundServer.h"

#include <csignal>

#include <QFile>
#include <QProcess>
#include <QThread>

PrivateSoundServer::PrivateSoundServer()
    : m_dir(QStringLiteral("/tmp/quillmar-pulse.XXXXXX"))
{ }

PrivateSoundServer::~PrivateSoundServer()
{
    resume();
    kill();
}

QString PrivateSoundServer::start()
{
    if (!m_dir.isValid()) return QStringLiteral("no folder for the server");
    // Clears whatever is left at the FIFO path before the server loads its pipe source.
    QFile::remove(fifoPath());
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.path());
    env.remove(QStringLiteral("PULSE_SERVER"));
    // The shared server holds the bus name a second one would ask for; this one needs no bus.
    env.insert(
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_dir.path() + QStringLiteral("/no-bus"));
    server.setProcessEnvironment(env);
    server.start(QStringLiteral("pulseaudio"),
        { "-D", "-n", "--exit-idle-time=-1", "--system=false", "--disallow-exit=false",
            "--log-target=file:" + m_dir.path() + "/pulse.log",
            "--load=module-native-protocol-unix socket=" + socketPath() + " auth-anonymous=1",
            "--load=module-null-sink sink_name=speaker",
            "--load=module-pipe-source source_name=mic file=" + fifoPath()
                + " format=float32le rate=16000 channels=1" });
    // With -D the launched process forks the daemon and exits, so waiting for it to finish waits
    // for startup; a nonzero exit or the 30 s timeout reports its output.
    if (!server.waitForFinished(30000) || server.exitCode() != 0)
        return QStringLiteral("pulseaudio did not start (%1): ").arg(server.exitCode())
            + QString::fromUtf8(server.readAllStandardError() + server.readAllStandardOutput());
    // Polls pactl info up to 100 times, 50 ms apart (about 5 s); the pid is read from the runtime
    // folder's pid file only once the server answers.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!pactl({ "info" }).startsWith(QStringLiteral("failed"))) {
            m_pid = pid();
            pactl({ "set-default-source", "mic" });
            pactl({ "set-default-sink", "speaker" });
            return {};
        }
        QThread::msleep(50);
    }
    return QStringLiteral("pulseaudio does not answer");
}

qint64 PrivateSoundServer::pid() const
{
    QFile file(m_dir.path() + QStringLiteral("/pid"));
    // 0 when the file is missing or unreadable, which every signal method treats as no server.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

bool PrivateSoundServer::isRunning() const
{
    // Signal 0 delivers nothing; it only checks that the process exists.
    return m_pid > 0 && ::kill(pid_t(m_pid), 0) == 0;
}

void PrivateSoundServer::kill()
{
    if (m_pid <= 0) return;
    ::kill(pid_t(m_pid), SIGCONT);
    ::kill(pid_t(m_pid), SIGKILL);
    // Waits up to 200 × 25 ms, 5 s, for the process to vanish; m_pid is cleared either way.
    for (int i = 0; i < 200 && ::kill(pid_t(m_pid), 0) == 0; ++i)
        QThread::msleep(25);
    m_pid = 0;
    // A killed server leaves its socket and pid file; the next one replaces them.
    QFile::remove(socketPath());
    QFile::remove(m_dir.path() + QStringLiteral("/pid"));
}

void PrivateSoundServer::exit()
{
    if (m_pid <= 0) return;
    ::kill(pid_t(m_pid), SIGCONT);
    pactl({ "exit" });
    for (int i = 0; i < 200 && ::kill(pid_t(m_pid), 0) == 0; ++i)
        QThread::msleep(25);
    // One that would not leave is ended as a crash would end it.
    kill();
}

void PrivateSoundServer::pause()
{
    if (m_pid > 0) ::kill(pid_t(m_pid), SIGSTOP);
}

void PrivateSoundServer::resume()
{
    if (m_pid > 0) ::kill(pid_t(m_pid), SIGCONT);
}

void PrivateSoundServer::use() const
{
    qputenv("PULSE_SERVER", ("unix:" + socketPath()).toUtf8());
    qputenv("QUILLMAR_TEST_MIC_FIFO", fifoPath().toUtf8());
}

QString PrivateSoundServer::pactl(const QStringList& arguments) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socketPath());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("pactl"), arguments);
    // The timeout is 10 s; a failure's text starts with "failed", which start() tests to tell a
    // server that does not answer yet.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
