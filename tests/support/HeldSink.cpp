/*
 * Drives the PulseAudio command-line tools against the test sound server's socket: start loads a
 * null sink, plays /dev/zero into it with pacat, and waits until the sink runs and its latency
 * settles; the destructor stops the player and unloads the module.
 */
#include "support/HeldSink.h"

#include <QProcessEnvironment>
#include <QTest>

HeldSink::HeldSink(const QString& serverSocket, const QString& name, int latencyMs)
    : m_socket(serverSocket)
    , m_name(name)
    , m_latencyMs(latencyMs)
{ }

HeldSink::~HeldSink()
{
    m_keeper.terminate();
    // pacat gets five seconds to end after terminate before it is killed; the module is unloaded
    // only if loading returned an id.
    if (!m_keeper.waitForFinished(5000)) m_keeper.kill();
    if (!m_module.isEmpty()) pactl({ QStringLiteral("unload-module"), m_module });
}

QString HeldSink::pactl(const QStringList& arguments) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_socket);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("pactl"), arguments);
    // A timeout or non-zero exit gives an empty string, which callers read as failure; otherwise
    // the trimmed output, such as the module index from load-module.
    if (!process.waitForFinished(10000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString HeldSink::start()
{
    m_module = pactl({ QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
        QStringLiteral("sink_name=") + m_name });
    if (m_module.isEmpty()) return QStringLiteral("the sink %1 could not be loaded").arg(m_name);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_socket);
    m_keeper.setProcessEnvironment(env);
    m_keeper.start(QStringLiteral("pacat"),
        { QStringLiteral("--playback"), QStringLiteral("--device=") + m_name,
            QStringLiteral("--latency-msec=%1").arg(m_latencyMs), QStringLiteral("--raw"),
            QStringLiteral("/dev/zero") });
    if (!m_keeper.waitForStarted(5000)) return QStringLiteral("pacat did not start");
    const bool running = QTest::qWaitFor(
        [this] {
            // A short sink line is tab-separated, so matching the name between tabs skips sinks
            // whose names merely contain it.
            return pactl(
                { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks") })
                .split(u'\n')
                .filter(QStringLiteral("\t") + m_name + QStringLiteral("\t"))
                .join(QString())
                .contains(QStringLiteral("RUNNING"));
        },
        10000);
    if (!running) return QStringLiteral("the sink %1 does not run").arg(m_name);
    // Right after it starts the sink reports the time it is catching up on, up to seconds:
    // it is held once it runs within the stream's latency.
    const bool held = QTest::qWaitFor(
        [this] {
            // From "Latency: 1200 usec, configured 4000 usec" the second word, 1200, is taken;
            // with latencyMs 40 the sink counts as held at 40000 usec or less.
            const QString reported = latency().section(u' ', 1, 1);
            bool number = false;
            const qint64 usec = reported.toLongLong(&number);
            return number && usec <= qint64(m_latencyMs) * 1000;
        },
        10000);
    return held ? QString()
                : QStringLiteral("the sink %1 does not settle: %2").arg(m_name, latency());
}

QString HeldSink::latency() const
{
    const QStringList lines
        = pactl({ QStringLiteral("list"), QStringLiteral("sinks") }).split(u'\n');
    // Each Name line sets ours, so only the Latency line inside this sink's block is returned;
    // empty if there is none.
    bool ours = false;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("Name: ")))
            ours = trimmed == QStringLiteral("Name: ") + m_name;
        else if (ours && trimmed.startsWith(QStringLiteral("Latency: ")))
            return trimmed;
    }
    return {};
}
