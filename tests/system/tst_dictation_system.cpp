#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <QCoroTask>

#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "dictation/TextProcessor.h"
#include "history/TranscriptionResult.h"
#include "settings/UserSettings.h"
#include "dictation/WhisperService.h"
#include "platform/Clock.h"
#include "platform/ModelDownloader.h"
#include "platform/UserDefaults.h"
#include "platform/WhisperRecognizerFactory.h"
#include "support/AppHome.h"
#include "support/AppLaunch.h"
#include "support/MemorySecretStore.h"
#include "support/PrivateSoundServer.h"
#include "support/SpeechClip.h"
#include "support/TestMicrophone.h"
#include "support/TestEnvironment.h"

namespace {

// A child process whose output is read line by line as it comes.
class Child
{
public:
    explicit Child(const QString& name)
        : m_name(name)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(
            &m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
    }
    ~Child() { stop(); }

    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
    {
        m_output.clear();
        m_process.setProcessEnvironment(env);
        m_process.start(program, arguments);
        return m_process.waitForStarted();
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) m_process.kill();
        m_output += m_process.readAll();
    }
    QProcess& process() { return m_process; }
    QString output() const { return QString::fromUtf8(m_output); }
    // Where the next waitFor starts looking.
    qsizetype mark() const { return m_output.size(); }
    // Waits until `text` appears after `from`; returns its position, or -1.
    qsizetype waitFor(const QByteArray& text, qsizetype from = 0, int timeoutMs = 20000)
    {
        if (!QTest::qWaitFor([&] { return m_output.indexOf(text, from) >= 0; }, timeoutMs))
            return -1;
        return m_output.indexOf(text, from);
    }
    // The last "[TextWindow] text: [...]" value.
    QString lastText() const
    {
        const QByteArray tag = "[TextWindow] text: ";
        const qsizetype at = m_output.lastIndexOf(tag);
        if (at < 0) return QString();
        const qsizetype end = m_output.indexOf('\n', at);
        const QByteArray json = m_output.mid(at + tag.size(), end < 0 ? -1 : end - at - tag.size());
        return QJsonDocument::fromJson(json).array().at(0).toString();
    }
    QString name() const { return m_name; }

private:
    QString m_name;
    QProcess m_process;
    QByteArray m_output;
};

bool run(const QString& program, const QStringList& arguments, int timeoutMs = 20000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        return false;
    }
    if (process.exitCode() != 0) qWarning().noquote() << program << arguments << process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString runOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

// The real application under Xvfb + openbox, PulseAudio and a private D-Bus: whole
// dictations from the global shortcut to the text pasted into the window in front.
class TestDictationSystem : public QObject
{
    Q_OBJECT
private:
    AppHome m_home;
    Child m_app { QStringLiteral("quillmar") };
    Child m_window { QStringLiteral("text window") };
    QString m_speech;
    QString m_windowId;

    std::unique_ptr<UserSettings> storedSettings()
    {
        static MemorySecretStore secrets;
        return std::make_unique<UserSettings>(m_home.defaults(), secrets);
    }
    // The visible window of the process that is at least 500 pixels wide: its main window.
    static QString largeWindowOf(const QString& pid)
    {
        const QStringList ids
            = runOutput("xdotool", { "search", "--onlyvisible", "--pid", pid }).split('\n');
        for (const QString& id : ids) {
            const QString shape = runOutput("xdotool", { "getwindowgeometry", "--shell", id });
            const int width = shape.section("WIDTH=", 1).section('\n', 0, 0).toInt();
            if (width >= 500 && runOutput("xdotool", { "getwindowname", id }) != "Settings")
                return id;
        }
        return QString();
    }

    QList<TranscriptionResult> history()
    {
        const auto bytes = m_home.defaults().data(QStringLiteral("transcriptionHistory"));
        return bytes
            ? TranscriptionResult::decodeList(*bytes).value_or(QList<TranscriptionResult>())
            : QList<TranscriptionResult>();
    }
    // What the application pastes for a raw transcript under the stored settings.
    QString processed(const QString& raw)
    {
        MemorySecretStore secrets;
        UserSettings settings(m_home.defaults(), secrets);
        DictionaryService dictionary(m_home.defaults());
        QuickPhrasesService phrases(m_home.defaults());
        QString text = TextProcessor(dictionary, phrases).process(raw, settings);
        if (settings.addTrailingSpace() && !text.endsWith(QLatin1Char(' ')))
            text += QLatin1Char(' ');
        return text;
    }
    // The generated model's text for a recording, from our own speech stack in this process.
    QString transcribedAgain(const QString& wavPath)
    {
        MemorySecretStore secrets;
        UserSettings settings(m_home.defaults(), secrets);
        const QString models = m_home.dataHome() + "/Quillmar/Models";
        // Never asked: the model is in place.
        platform::ModelDownloader downloader(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        platform::WhisperRecognizerFactory recognizers(downloader, models);
        WhisperService service(recognizers, settings, platform::Clock::system(), models);
        if (QCoro::waitFor(service.loadModel(WhisperModelVariant::tiny)))
            return QStringLiteral("<load failed>");
        const auto outcome = QCoro::waitFor(service.transcribe(speechclip::readWav(wavPath)));
        const auto* result = std::get_if<TranscriptionResult>(&outcome);
        return result ? result->text : QStringLiteral("<transcription failed>");
    }
    void startApp()
    {
        QVERIFY(m_app.start(testenv::buildDir() + "/src/quillmar", {}, m_home.environment()));
        QVERIFY2(m_app.waitFor("[AppDelegate] Initialization complete") >= 0,
            qPrintable(m_app.output()));
        // Loaded: the load's flag went up and came down again.
        const qsizetype up = m_app.waitFor("[AppDelegate] isModelLoading changed to: true");
        QVERIFY2(up >= 0, qPrintable(m_app.output()));
        QVERIFY2(m_app.waitFor("[AppDelegate] isModelLoading changed to: false", up) >= 0,
            qPrintable(m_app.output()));
        // The text window is still the one in front.
        QVERIFY(run("xdotool", { "windowactivate", "--sync", m_windowId }));
    }
    // The pipe source reads only while something records; what it has not read waits in the
    // FIFO and would begin the next recording: speak only once the capture runs, after half a
    // second of silence, and let it take all of it.
    void speak(qsizetype from) { speakTo(m_app, from); }
    void speakTo(Child& app, qsizetype from)
    {
        QVERIFY2(app.waitFor("[AudioRecorder] Recording started successfully!", from) >= 0,
            qPrintable(app.output()));
        const QString fifo = qEnvironmentVariable("QUILLMAR_TEST_MIC_FIFO");
        QVERIFY(run("sox",
            { m_speech, "-t", "f32", "-r", "16000", "-c", "1", fifo, "pad", "0.5", "0" }, 30000));
        // A hang guard: the server takes the rest from the FIFO at once, even on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(testmic::waitingBytes() == 0, 30000);
        // The capture hands samples on some tens of milliseconds after the pipe took them;
        // a stop right now would come before them.
        QTest::qWait(500);
    }
    void waitForEnd(qsizetype from)
    {
        const qsizetype completed = m_app.waitFor("[AppDelegate] -> COMPLETED", from, 60000);
        QVERIFY2(completed >= 0, qPrintable(m_app.output()));
        // Delivered: the state returns to idle once the text is pasted.
        QVERIFY2(m_app.waitFor("[AppDelegate] -> IDLE", completed, 20000) >= 0,
            qPrintable(m_app.output()));
    }
    // One whole push-to-talk dictation into the window in front: pasted there and stored
    // as the newest of `expectedCount` entries.
    void dictatePushToTalk(int expectedCount, const QString& typedBefore)
    {
        const qsizetype from = m_app.mark();
        QVERIFY(run("xdotool", { "keydown", "ctrl+shift+space" }));
        const qsizetype recording = m_app.waitFor("[AppDelegate] -> RECORDING", from);
        QVERIFY2(recording >= 0, qPrintable(m_app.output()));
        speak(recording);
        QVERIFY(run("xdotool", { "keyup", "ctrl+shift+space" }));
        waitForEnd(recording);
        checkNewestEntry(expectedCount, typedBefore);
    }
    void checkNewestEntry(int expectedCount, const QString& typedBefore)
    {
        const QList<TranscriptionResult> entries = history();
        QCOMPARE(entries.size(), expectedCount);
        const TranscriptionResult& newest = entries.first();
        QVERIFY(newest.audioFileURL);
        QVERIFY2(QFileInfo::exists(newest.audioFileURL->toLocalFile()),
            qPrintable(newest.audioFileURL->toString()));
        QVERIFY(!newest.text.isEmpty());
        QCOMPARE(newest.text, transcribedAgain(newest.audioFileURL->toLocalFile()));
        const QString pasted = processed(newest.text);
        QCOMPARE(QGuiApplication::clipboard()->text(), pasted);
        QTRY_COMPARE_WITH_TIMEOUT(m_window.lastText(), typedBefore + pasted, 10000);
    }

private slots:
    void initTestCase()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QUILLMAR_REQUIRE_ENV("pulse");
        QUILLMAR_REQUIRE_ENV("dbus");
        QVERIFY(m_home.isValid());
        const QString why = m_home.placeTestModel(WhisperModelVariant::tiny, testenv::buildDir());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_home.editSettings([](UserSettings& settings) {
            settings.setSelectedModel(WhisperModelVariant::tiny);
            settings.setRecordingMode(RecordingMode::pushToTalk);
            settings.setRecordingWindowStyle(RecordingWindowStyle::classic);
            settings.setPlayCompletionSound(false);
            settings.setEnableSoundEffects(false);
        });
        // No release-feed request leaves this machine.
        m_home.defaults().setBool(QStringLiteral("autoCheckForUpdates"), false);

        m_speech = m_home.path() + "/speech.wav";
        QVERIFY(run("espeak-ng", { "-w", m_speech, "Send the report by Friday." }));

        QVERIFY(m_window.start(testenv::buildDir() + "/tests/system/quillmar-test-textwindow", {},
            m_home.environment()));
        const qsizetype ready = m_window.waitFor("[TextWindow] ready ");
        QVERIFY2(ready >= 0, qPrintable(m_window.output()));
        m_windowId = m_window.output().mid(ready + 19).section('\n', 0, 0).trimmed();
        QVERIFY(run("xdotool", { "windowactivate", "--sync", m_windowId }));
    }

    void pushToTalkDictation()
    {
        startApp();
        const qsizetype from = m_app.mark();
        QVERIFY(run("xdotool", { "keydown", "ctrl+shift+space" }));
        const qsizetype recording = m_app.waitFor("[AppDelegate] -> RECORDING", from);
        QVERIFY2(recording >= 0, qPrintable(m_app.output()));
        QVERIFY(m_app.waitFor("[AppDelegate] Showing recording overlay", from) >= 0);
        speak(recording);
        // The Classic overlay on screen while the recording runs.
        const QString artifacts = testenv::buildDir() + "/tests/system/artifacts";
        QDir().mkpath(artifacts);
        QVERIFY(run("import", { "-window", "root", artifacts + "/overlay-classic.png" }));
        // The panel is up and the text window still has the keyboard.
        QProcess active;
        active.start("xdotool", { "getactivewindow" });
        QVERIFY(active.waitForFinished(5000));
        QCOMPARE(QString::fromLatin1(active.readAllStandardOutput()).trimmed(), m_windowId);
        QVERIFY(run("xdotool", { "keyup", "ctrl+shift+space" }));
        waitForEnd(recording);
        checkNewestEntry(1, QString());
    }

    void toggleDictation()
    {
        const QString before = m_window.lastText();
        m_app.stop();
        m_home.editSettings(
            [](UserSettings& settings) { settings.setRecordingMode(RecordingMode::toggle); });
        startApp();
        const qsizetype from = m_app.mark();
        QVERIFY(run("xdotool", { "key", "ctrl+shift+space" }));
        const qsizetype recording = m_app.waitFor("[AppDelegate] -> RECORDING", from);
        QVERIFY2(recording >= 0, qPrintable(m_app.output()));
        speak(recording);
        QVERIFY(run("xdotool", { "key", "ctrl+shift+space" }));
        waitForEnd(recording);
        checkNewestEntry(2, before);
    }

    void escapeCancelsARecording()
    {
        const QString before = m_window.lastText();
        const qsizetype from = m_app.mark();
        QVERIFY(run("xdotool", { "key", "ctrl+shift+space" }));
        const qsizetype recording = m_app.waitFor("[AppDelegate] -> RECORDING", from);
        QVERIFY2(recording >= 0, qPrintable(m_app.output()));
        QVERIFY(run("xdotool", { "key", "Escape" }));
        QVERIFY2(
            m_app.waitFor("[AppDelegate] -> IDLE", recording) >= 0, qPrintable(m_app.output()));
        QVERIFY(m_app.output().indexOf("[AppDelegate] -> PROCESSING", recording) < 0);
        QCOMPARE(history().size(), 2);
        QCOMPARE(m_window.lastText(), before);
    }

    // The settings window of the running app: the mode and the trailing space changed there
    // hold for the very next dictation, without a restart.
    void settingsWindowChangesHoldForTheNextDictation()
    {
        const QString before = m_window.lastText();
        // A second start brings up the running one's main window; Ctrl+, opens the settings.
        QProcess second;
        second.setProcessEnvironment(m_home.environment());
        second.start(testenv::buildDir() + "/src/quillmar");
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);
        const QString pid = QString::number(m_app.process().processId());
        QString mainWindow;
        QTRY_VERIFY_WITH_TIMEOUT(!(mainWindow = largeWindowOf(pid)).isEmpty(), 10000);
        QVERIFY(run("xdotool", { "windowactivate", "--sync", mainWindow }));
        QVERIFY(run("xdotool", { "key", "ctrl+comma" }));
        QString settingsWindow;
        QTRY_VERIFY_WITH_TIMEOUT(!(settingsWindow = runOutput("xdotool",
                                       { "search", "--onlyvisible", "--name", "^Settings$" }))
                                      .isEmpty(),
            10000);
        QVERIFY(run("xdotool", { "windowactivate", "--sync", settingsWindow }));
        // Where the controls are in the window of fixed size (see the settings screenshots).
        const auto click = [&](int x, int y) {
            return run("xdotool",
                { "mousemove", "--window", settingsWindow, QString::number(x), QString::number(y),
                    "click", "1" });
        };
        QVERIFY(click(90, 119)); // General: "Push to Talk"
        QTRY_VERIFY_WITH_TIMEOUT(
            storedSettings()->recordingMode() == RecordingMode::pushToTalk, 5000);
        QVERIFY(click(322, 50)); // the Output tab
        QVERIFY(click(45, 147)); // "Add trailing space"
        QTRY_VERIFY_WITH_TIMEOUT(!storedSettings()->addTrailingSpace(), 5000);
        QVERIFY(click(47, 18)); // "Close"
        QTRY_VERIFY_WITH_TIMEOUT(
            runOutput("xdotool", { "search", "--onlyvisible", "--name", "^Settings$" }).isEmpty(),
            5000);

        QVERIFY(run("xdotool", { "windowactivate", "--sync", m_windowId }));
        // Push to talk now: the key-up alone ends the recording.
        dictatePushToTalk(3, before);
        if (QTest::currentTestFailed()) return;
        QVERIFY(!m_window.lastText().endsWith(QLatin1Char(' ')));
    }

    // Push to talk tapped while the app is busy (stopped here, so all the key events wait in
    // its queue): every release ends the start that its press began, so the app settles idle
    // with the microphone closed, again and again; the next held press still dictates.
    void shortcutTappedWhileBusyLeavesNothingRecording()
    {
        const QString before = m_window.lastText();
        QCOMPARE(storedSettings()->recordingMode(), RecordingMode::pushToTalk);
        const QString pid = QString::number(m_app.process().processId());
        for (int round = 0; round < 10; ++round) {
            const qsizetype from = m_app.mark();
            QVERIFY(run("kill", { "-STOP", pid }));
            const int taps = round % 2 ? 1 : 2;
            QStringList keys { "key" };
            for (int tap = 0; tap < taps; ++tap)
                keys << "ctrl+shift+space";
            const bool pressed = run("xdotool", keys);
            QVERIFY(run("kill", { "-CONT", pid }));
            QVERIFY(pressed);
            // Each release has reached the view model.
            QTRY_VERIFY2_WITH_TIMEOUT(
                m_app.output().mid(from).count("Stopping recording from hotkey") == taps,
                qPrintable(m_app.output().mid(from)), 20000);
            // Every start has come to its end: a capture left running would have started by now.
            QTest::qWait(1500);
            const QString settled = m_app.output().mid(from);
            QVERIFY2(!settled.contains("-> ERROR") && !settled.contains("Already recording"),
                qPrintable(settled));
            QVERIFY2(settled.lastIndexOf("-> RECORDING") <= settled.lastIndexOf("-> IDLE"),
                qPrintable(settled));
            QCOMPARE(runOutput("pactl", { "list", "short", "source-outputs" }), QString());
        }

        const qsizetype from = m_app.mark();
        QVERIFY(run("xdotool", { "keydown", "ctrl+shift+space" }));
        const qsizetype started = m_app.waitFor("[AppDelegate] -> RECORDING", from);
        QVERIFY2(started >= 0, qPrintable(m_app.output()));
        speak(started);
        QVERIFY(run("xdotool", { "keyup", "ctrl+shift+space" }));
        waitForEnd(from);
        checkNewestEntry(4, before);
    }

    // Back-to-back dictations, each started the moment the last text appears (that paste is
    // not over yet) in the window the text went to; the user then moves to another window
    // and releases there. Each text lands in the window its dictation started in.
    void backToBackDictationsLandWhereEachStarted()
    {
        const QString before = m_window.lastText();
        QCOMPARE(storedSettings()->recordingMode(), RecordingMode::pushToTalk);
        Child other(QStringLiteral("other window"));
        QVERIFY(other.start(testenv::buildDir() + "/tests/system/quillmar-test-textwindow", {},
            m_home.environment()));
        const qsizetype ready = other.waitFor("[TextWindow] ready ");
        QVERIFY2(ready >= 0, qPrintable(other.output()));
        const QString otherId = other.output().mid(ready + 19).section('\n', 0, 0).trimmed();
        QVERIFY(run("xdotool", { "windowactivate", "--sync", m_windowId }));

        constexpr int kRounds = 3;
        qsizetype recording = -1;
        for (int round = 0; round < kRounds; ++round) {
            const qsizetype from = m_app.mark();
            const qsizetype typed = m_window.mark();
            QVERIFY(run("xdotool", { "keydown", "ctrl+shift+space" }));
            recording = m_app.waitFor("[AppDelegate] -> RECORDING", from);
            QVERIFY2(recording >= 0, qPrintable(m_app.output()));
            QVERIFY(run("xdotool", { "windowactivate", "--sync", otherId }));
            speak(recording);
            QVERIFY(run("xdotool", { "keyup", "ctrl+shift+space" }));
            // The next round's press follows as soon as the text is seen.
            QVERIFY2(m_window.waitFor("[TextWindow] text: ", typed, 60000) >= 0,
                qPrintable(m_app.output()));
        }
        waitForEnd(recording);
        const QList<TranscriptionResult> entries = history();
        QVERIFY(entries.size() >= kRounds);
        QString expected = before;
        for (int entry = kRounds - 1; entry >= 0; --entry)
            expected += processed(entries.at(entry).text);
        QTRY_COMPARE_WITH_TIMEOUT(m_window.lastText(), expected, 10000);
        QVERIFY2(!other.output().contains("[TextWindow] text: "), qPrintable(other.output()));
        other.stop();
    }

    // The sound server is not running when the app starts, comes up later, and is restarted
    // while the app is idle (an upgrade, a crash): a press while it is gone says so at once,
    // and the next dictation after each return is pasted, without restarting the app.
    void dictationSurvivesTheSoundServer()
    {
        PrivateSoundServer server;
        const QByteArray sharedFifo = qgetenv("QUILLMAR_TEST_MIC_FIFO");
        struct Restore
        {
            QByteArray fifo;
            ~Restore() { qputenv("QUILLMAR_TEST_MIC_FIFO", fifo); }
        } restore { sharedFifo };
        qputenv("QUILLMAR_TEST_MIC_FIFO", server.fifoPath().toUtf8());
        QString before = m_window.lastText();
        int entries = int(history().size());
        m_app.stop();
        QProcessEnvironment env = m_home.environment();
        env.insert("PULSE_SERVER", "unix:" + server.socketPath());
        // Stopped on every way out: left running after a failure, it would hold the shortcut
        // that the next function's app needs.
        struct StopApp
        {
            Child& app;
            ~StopApp() { app.stop(); }
        } stopApp { m_app };
        QVERIFY(m_app.start(testenv::buildDir() + "/src/quillmar", {}, env));
        const qsizetype up = m_app.waitFor("[AppDelegate] isModelLoading changed to: true");
        QVERIFY2(up >= 0, qPrintable(m_app.output()));
        QVERIFY2(m_app.waitFor("[AppDelegate] isModelLoading changed to: false", up) >= 0,
            qPrintable(m_app.output()));
        QVERIFY(run("xdotool", { "windowactivate", "--sync", m_windowId }));

        // Held until the answer, as a user holds the key to talk: a release while the start
        // is still on its way (on a busy machine a tap's) ends the start before it fails.
        const qsizetype from = m_app.mark();
        QVERIFY(run("xdotool", { "keydown", "ctrl+shift+space" }));
        const bool told = m_app.waitFor("Sound Server Not Running", from) >= 0;
        QVERIFY(run("xdotool", { "keyup", "ctrl+shift+space" }));
        QVERIFY2(told, qPrintable(m_app.output()));

        for (const char* phase : { "started late", "restarted" }) {
            if (QByteArray(phase) == "restarted") server.kill();
            QCOMPARE(server.start(), QString());
            // The app's device list is connected again.
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             return server.pactl({ "list", "clients" }).contains("Quillmar");
                         },
                         20000),
                phase);
            dictatePushToTalk(++entries, before);
            before = m_window.lastText();
        }
        m_app.stop();
    }

    // A quit in the middle of a dictation keeps the recording's audio file: while it records
    // (the recording is stopped and saved), and while it is transcribed (saved before the
    // transcription began). Neither waits for the speech engine, whose text could no longer be
    // delivered: the app leaves with status 0 long before the engine would have finished. A
    // model of the real base size on one processor, so that the engine takes seconds; "long
    // before" is measured against the model's warm-up in the same run.
    void aQuitDuringADictationKeepsItsRecording_data()
    {
        QTest::addColumn<bool>("transcribing");
        QTest::newRow("while recording") << false;
        QTest::newRow("while transcribing") << true;
    }
    void aQuitDuringADictationKeepsItsRecording()
    {
        QFETCH(bool, transcribing);
        AppHome home;
        QVERIFY(home.isValid());
        const QString why
            = home.placeTestModel(WhisperModelVariant::base, testenv::buildDir(), "base");
        QVERIFY2(why.isEmpty(), qPrintable(why));
        home.editSettings([](UserSettings& settings) {
            settings.setSelectedModel(WhisperModelVariant::base);
            settings.setRecordingMode(RecordingMode::toggle);
            settings.setPlayCompletionSound(false);
            settings.setEnableSoundEffects(false);
        });
        home.defaults().setBool(QStringLiteral("autoCheckForUpdates"), false);
        home.defaults().waitForWrites();

        Child app(QStringLiteral("quit during a dictation"));
        applaunch::onOneProcessor(app.process());
        QVERIFY(app.start(testenv::buildDir() + "/src/quillmar", {}, home.environment()));
        const qsizetype warming = app.waitFor("[WhisperRecognizer] Warming up", 0, 120000);
        QVERIFY2(warming >= 0, qPrintable(app.output()));
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(app.waitFor("[WhisperRecognizer] Loaded", warming, 120000) >= 0,
            qPrintable(app.output()));
        const qint64 warmUpMs = clock.elapsed();
        QVERIFY2(app.waitFor("[AppDelegate] isModelLoading changed to: false", warming) >= 0,
            qPrintable(app.output()));

        const qsizetype from = app.mark();
        QVERIFY(run("xdotool", { "key", "ctrl+shift+space" }));
        speakTo(app, from);
        if (QTest::currentTestFailed()) return;
        if (transcribing) {
            QVERIFY(run("xdotool", { "key", "ctrl+shift+space" }));
            QVERIFY2(
                app.waitFor("[TranscriptionViewModel] Calling whisperService.transcribe()", from)
                    >= 0,
                qPrintable(app.output()));
        }
        clock.restart();
        QVERIFY(app.process().state() == QProcess::Running);
        app.process().terminate();
        const bool left = app.process().waitForFinished(60000);
        const qint64 exitMs = clock.elapsed();
        const QString output = app.output();
        const QString times
            = QStringLiteral("gone %1 ms after the signal; the warm-up took %2 ms\n")
                  .arg(exitMs)
                  .arg(warmUpMs);
        QVERIFY2(left, qPrintable(times + output));
        QVERIFY2(app.process().exitStatus() == QProcess::NormalExit, qPrintable(times + output));
        QVERIFY2(app.process().exitCode() == 0, qPrintable(times + output));
        QVERIFY2(!output.contains("Transcription result"), qPrintable(times + output));
#ifndef QUILLMAR_SANITIZED
        // Under the sanitizers the exit's leak check scans a heap holding the model, on the
        // one processor that other sanitized tests share: it took longer than a warm-up once.
        QVERIFY2(exitMs < warmUpMs / 2, qPrintable(times + output));
#endif

        const auto saved = QRegularExpression(
            transcribing ? "Audio file saved: (\\S+)" : "Recording kept at the quit: (\\S+)")
                               .match(output);
        QVERIFY2(saved.hasMatch(), qPrintable(output));
        // The whole recording: the clip's second and more of speech after half a second of
        // silence.
        QVERIFY2(speechclip::readWav(saved.captured(1)).size() > 16000, qPrintable(output));
    }

    // The application's and the window's output stay beside the screenshot for a look.
    void cleanup()
    {
        const QString artifacts = testenv::buildDir() + "/tests/system/artifacts";
        QDir().mkpath(artifacts);
        for (Child* child : { &m_app, &m_window }) {
            QFile log(artifacts + "/" + QString(QTest::currentTestFunction()) + "-"
                + child->name().replace(' ', '-') + ".log");
            if (log.open(QIODevice::WriteOnly)) log.write(child->output().toUtf8());
        }
    }

    void cleanupTestCase()
    {
        m_app.stop();
        m_window.stop();
    }
};

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    TestDictationSystem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dictation_system.moc"
