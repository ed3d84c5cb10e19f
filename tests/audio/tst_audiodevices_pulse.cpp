/*
 * Runs the PulseAudio device backend and the device service against a live sound server and checks
 * them against what pactl reports. Helpers call pactl to list sources, load and unload a null
 * source, and read or set the default input, while guard objects undo those changes when a test
 * ends. The backend is read directly and through AudioDeviceService, and QTRY waits of up to 5 s
 * allow for the server's change notices to arrive.
 */
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "audio/AudioDeviceService.h"
#include "platform/PulseDeviceBackend.h"
#include "support/TestEnvironment.h"

namespace {

// Waits up to 10 s; on failure or timeout the result is whatever was printed, possibly empty.
QString pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Non-monitor sources as pactl lists them, in its order.
QStringList pactlInputs()
{
    QStringList names;
    const auto sources
        = QJsonDocument::fromJson(pactl({ "-f", "json", "list", "sources" }).toUtf8()).array();
    // Entries with a non-empty monitor_source are skipped, leaving the inputs in pactl's order.
    for (const auto& value : sources) {
        const QJsonObject source = value.toObject();
        if (source.value("monitor_source").toString().isEmpty())
            names.append(source.value("name").toString());
    }
    return names;
}

QStringList namesOf(const QList<platform::AudioSourceInfo>& sources)
{
    QStringList names;
    for (const auto& source : sources)
        names.append(source.name);
    return names;
}

// A source loaded for one test and unloaded when it ends, however it ends.
class ExtraSource
{
public:
    // load-module prints the new module's index, kept here; empty output means loading failed.
    explicit ExtraSource(const QString& name)
        : m_module(pactl({ "load-module", "module-null-source", "source_name=" + name }))
    { }
    ~ExtraSource() { unload(); }
    bool loaded() const { return !m_module.isEmpty(); }
    void unload()
    {
        // Clearing the index afterwards keeps the destructor from unloading a second time.
        if (!m_module.isEmpty()) pactl({ "unload-module", m_module });
        m_module.clear();
    }

private:
    QString m_module;
};

// Puts the server's default input back after a test changed it.
class DefaultSourceGuard
{
public:
    // Reads the default at construction, so it must be built before the test changes it.
    DefaultSourceGuard()
        : m_saved(pactl({ "get-default-source" }))
    { }
    ~DefaultSourceGuard() { pactl({ "set-default-source", m_saved }); }

private:
    QString m_saved;
};

} // namespace

class TestAudioDevicesPulse : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("pulse"); }

    void listAndDefaultMatchTheServer()
    {
        platform::PulseDeviceBackend backend;
        QVERIFY(backend.isConnected());
        QVERIFY(backend.lastError().isEmpty());
        QCOMPARE(namesOf(backend.inputSources()), pactlInputs());
        // sources() includes monitors, which inputSources() leaves out.
        QVERIFY(namesOf(backend.sources()).contains("speaker.monitor"));
        QCOMPARE(backend.defaultSource().value_or(QString()), pactl({ "get-default-source" }));

        AudioDeviceService service(backend);
        QStringList ids;
        for (const auto& device : service.availableDevices())
            ids.append(device.id);
        QCOMPARE(ids, pactlInputs());
        QVERIFY(service.selectedDevice());
        QCOMPARE(service.selectedDevice()->id, pactl({ "get-default-source" }));
        QVERIFY(service.selectedDevice()->isDefault);
    }

    void loadingAndUnloadingASourceAreNoticed()
    {
        platform::PulseDeviceBackend backend;
        AudioDeviceService service(backend);
        QSignalSpy notices(&backend, &platform::AudioDeviceBackend::sourcesChanged);
        // The process id keeps the name from clashing with another run on the same server.
        const QString name
            = QStringLiteral("quillmar_extra_%1").arg(QCoreApplication::applicationPid());

        ExtraSource extra(name);
        QVERIFY(extra.loaded());
        QTRY_VERIFY_WITH_TIMEOUT(namesOf(backend.inputSources()).contains(name), 5000);
        QVERIFY(notices.count() >= 1);
        // Devices compare by id only, so the empty name and false flag do not matter.
        QTRY_VERIFY_WITH_TIMEOUT(
            service.availableDevices().contains(AudioDevice { name, {}, false }), 5000);

        service.selectDevice(name);
        // Cleared so only notices caused by the unload are counted.
        notices.clear();
        extra.unload();
        QTRY_VERIFY_WITH_TIMEOUT(!namesOf(backend.inputSources()).contains(name), 5000);
        QVERIFY(notices.count() >= 1);
        // The unplugged choice falls back to the server's default.
        QTRY_COMPARE_WITH_TIMEOUT(
            service.selectedDevice() ? service.selectedDevice()->id : QString(),
            pactl({ "get-default-source" }), 5000);
    }

    void settingTheDefaultReachesTheServer()
    {
        DefaultSourceGuard guard;
        platform::PulseDeviceBackend backend;
        const QString name
            = QStringLiteral("quillmar_default_%1").arg(QCoreApplication::applicationPid());
        ExtraSource extra(name);
        QVERIFY(extra.loaded());
        QTRY_VERIFY_WITH_TIMEOUT(namesOf(backend.sources()).contains(name), 5000);

        // The server holds the new default as soon as the call completes, while the backend's own
        // copy may catch up later.
        const auto outcome = backend.setDefaultSource(name).result();
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(pactl({ "get-default-source" }), name);
        QTRY_COMPARE_WITH_TIMEOUT(backend.defaultSource().value_or(QString()), name, 5000);

        const auto refused = backend.setDefaultSource("quillmar_no_such_source").result();
        QVERIFY(!refused.ok);
        QVERIFY(!refused.error.isEmpty());
        // A refused name leaves the server's default untouched.
        QCOMPARE(pactl({ "get-default-source" }), name);
    }

    // With no server the backend reports nothing and answers every request.
    void noServerMeansNoDevices()
    {
        const QByteArray saved = qgetenv("PULSE_SERVER");
        // The bad address is set only while the backend is built, then restored so later tests
        // reach the server.
        qputenv("PULSE_SERVER", "unix:/nonexistent/quillmar-no-server");
        platform::PulseDeviceBackend backend;
        qputenv("PULSE_SERVER", saved);
        QVERIFY(!backend.isConnected());
        QVERIFY(!backend.lastError().isEmpty());
        QVERIFY(backend.sources().isEmpty());
        QVERIFY(!backend.defaultSource());
        const auto outcome = backend.setDefaultSource("mic").result();
        QVERIFY(!outcome.ok);
    }
};

QTEST_GUILESS_MAIN(TestAudioDevicesPulse)
#include "tst_audiodevices_pulse.moc"
