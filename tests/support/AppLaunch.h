#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class AppHome;

// Runs the real application's binary in a test: homes ready for it, its start, and an exit
// that a hang cannot hold up.
namespace applaunch {

// Hang guards, not claims of speed: on a machine busy with other work a start or an exit can
// take many seconds.
constexpr int kExitGuardMs = 30000;
constexpr int kStartGuardMs = 60000;

// The generated tiny model, made once for a test program and copied into each home.
class PreparedHomes
{
public:
    // Why the model could not be made, or empty.
    QString makeModel();
    // A home with the model in place and no release-feed check: a run needs no network.
    void prepare(AppHome& home) const;

private:
    QTemporaryDir m_models;
    QString m_model;
};

// Runs the child on one processor of those this test may use: the speech engine's work then
// takes seconds, as on a slow or busy machine, and the workers' pool has one thread.
void onOneProcessor(QProcess& app);
// Starts the app's binary with `env`, its output and errors read together.
void launch(QProcess& app, const QProcessEnvironment& env);
// Launches the app and waits until it says it is up (kStartGuardMs guards a hang); false if it
// did not start or not in time. `output` gets what it said meanwhile.
bool launchUntilUp(QProcess& app, const QProcessEnvironment& env, QString& output);
// Waits for the process to leave; if it does not, says what it was doing and kills it.
bool leaves(QProcess& app, QString& output);
// Asks the app to quit (SIGTERM) and fails the test if it stays.
void stop(QProcess& app);
// The speech engine's own lines in a process's output, raw or routed through the app's log:
// what a quit must not leave in the terminal, where a user reads them as a broken model.
QStringList engineLines(const QString& output);
// What a process that did not leave was doing: its signal masks and each thread's state and
// wait channel, so that a rare hang names its cause.
QString processReport(qint64 pid);

} // namespace applaunch
