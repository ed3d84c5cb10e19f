/*
 * Follows a PulseAudio server's sink inputs through a long-running pactl subscribe, counting those
 * made and removed, those live, and the most live at once. start() launches the subscription, then
 * loads and unloads a probe module until its event shows up, so sink-input events are counted only
 * once the subscription is surely live. Each accessor calls take() first, so counts are current
 * without waiting for the event loop.
 */
#include "support/SinkInputWatch.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

namespace {

QProcessEnvironment serverEnvironment(const QString& socket)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);
    return env;
}

QString pactl(const QString& socket, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(serverEnvironment(socket));
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(10000);
    // Output only: a failed or timed-out run gives whatever was printed, often nothing.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

SinkInputWatch::SinkInputWatch(const QString& serverSocket)
    : m_socket(serverSocket)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { take(); });
}

SinkInputWatch::~SinkInputWatch()
{
    m_process.terminate();
    // A pactl still running 5 s after terminate is killed.
    if (!m_process.waitForFinished(5000)) m_process.kill();
}

bool SinkInputWatch::start()
{
    m_process.setProcessEnvironment(serverEnvironment(m_socket));
    m_process.start(QStringLiteral("pactl"), { QStringLiteral("subscribe") });
    if (!m_process.waitForStarted(5000)) return false;
    // A module loaded and unloaded again: a change that touches none of the sinks.
    return QTest::qWaitFor(
        [this] {
            const QString module = pactl(m_socket,
                { QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                    QStringLiteral("sink_name=quillmar_watch_probe") });
            // load-module prints the new module's index, which unload-module takes; each retry of
            // qWaitFor loads a fresh probe.
            if (!module.isEmpty()) pactl(m_socket, { QStringLiteral("unload-module"), module });
            take();
            return m_sawProbe;
        },
        10000);
}

void SinkInputWatch::take()
{
    static const QRegularExpression event(QStringLiteral("^Event '(\\w+)' on ([\\w-]+) #(\\d+)$"));
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // Only complete lines are parsed; a partial line stays in m_pending for the next call.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        const auto match = event.match(line);
        if (!match.hasMatch()) continue;
        // Any module event counts as the probe's; sink-input events before it are dropped.
        if (match.captured(2) == QLatin1String("module")) m_sawProbe = true;
        if (!m_sawProbe || match.captured(2) != QLatin1String("sink-input")) continue;
        const QString id = match.captured(3);
        if (match.captured(1) == QLatin1String("new")) {
            ++m_made;
            m_live.insert(id);
            // Example: new #3, new #4, remove #3, new #5 gives made 3, removed 1, live 2, most at
            // once 2.
            m_mostAtOnce = std::max(m_mostAtOnce, int(m_live.size()));
        } else if (match.captured(1) == QLatin1String("remove") && m_live.remove(id)) {
            ++m_removed;
        }
    }
}

int SinkInputWatch::made()
{
    take();
    return m_made;
}

int SinkInputWatch::removed()
{
    take();
    return m_removed;
}

int SinkInputWatch::live()
{
    take();
    return int(m_live.size());
}

int SinkInputWatch::mostAtOnce()
{
    take();
    return m_mostAtOnce;
}
