#pragma once

#include <QString>
#include <QTemporaryDir>

// A PulseAudio of the test's own, with the same modules as the test environment's (a pipe
// source "mic" fed through a FIFO, a null sink "speaker"), for tests that stop, stall or
// restart the server: the shared one serves the other tests meanwhile. use() points this
// process at it (PULSE_SERVER, QUILLMAR_TEST_MIC_FIFO) before any connection is made.
class PrivateSoundServer
{
public:
    PrivateSoundServer();
    ~PrivateSoundServer();

    // Empty when it runs and answers, else why not.
    QString start();
    // Ends it as `pactl exit` or a crash would; waits until its process is gone.
    void kill();
    // Asks it to end (`pactl exit`, as `pulseaudio -k` does); waits until its process is gone.
    void exit();
    void pause(); // SIGSTOP: a hung server
    void resume(); // SIGCONT
    void use() const;
    bool isRunning() const;

    QString socketPath() const { return m_dir.path() + QStringLiteral("/native"); }
    QString fifoPath() const { return m_dir.path() + QStringLiteral("/mic.fifo"); }
    // pactl against this server; its output, or "failed: " and its error output.
    QString pactl(const QStringList& arguments) const;

private:
    qint64 pid() const;

    QTemporaryDir m_dir;
    qint64 m_pid = 0;
};
