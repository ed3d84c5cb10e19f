#include <functional>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <QCoroTask>

#include "audio/AudioDeviceService.h"
#include "dictation/AIService.h"
#include "dictation/AudioRecorder.h"
#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "dictation/TextProcessor.h"
#include "dictation/TranscriptionViewModel.h"
#include "settings/UserSettings.h"
#include "dictation/WhisperService.h"
#include "history/StatisticsService.h"
#include "platform/GlobalShortcuts.h"
#include "platform/Log.h"
#include "platform/SystemSounds.h"
#include "platform/UserDefaults.h"
#include "desktop/HotkeyService.h"
#include "desktop/NotificationService.h"
#include "desktop/PasteboardService.h"
#include "support/FakeAccessibilityQuery.h"
#include "support/FakeAudioCapture.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/FakeClipboard.h"
#include "support/FakeClock.h"
#include "support/FakeKeyGrabber.h"
#include "support/FakeKeyInjector.h"
#include "support/FakeNotificationCenter.h"
#include "support/FakePermissionsBackend.h"
#include "support/FakeSpeechRecognizer.h"
#include "support/DictationRig.h"
#include "support/FakeWindowFocus.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/MemorySecretStore.h"

using namespace std::chrono_literals;

namespace {

using Rig = DictationRig;

using Kind = TranscriptionState::Kind;
using Scenario = std::function<void(Rig&)>;

} // namespace

Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(platform::WindowInfo)

class TestTranscriptionViewModel : public QObject
{
    Q_OBJECT
    QTemporaryDir m_state;

private slots:
    void initTestCase() { qputenv("XDG_STATE_HOME", m_state.path().toUtf8()); }

    // Each row drives the view model through a few events and checks where it ends.
    void transitions_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<Kind>("expected");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QStringList>("notifications");

        QTest::newRow("start without model, no load running")
            << Scenario([](Rig& r) {
                   r.start();
                   QVERIFY(r.vm->isModelLoading()); // the start asked for a load; idle again
               })
            << Kind::idle << QString()
            << QStringList { "Quillmar - Model Not Ready", "Quillmar - Loading Model" };
        // The user stopped the load: nothing "could not be loaded".
        QTest::newRow("start after a cancelled load")
            << Scenario([](Rig& r) {
                   r.vm->startModelLoad();
                   QTRY_COMPARE(r.recognizers.pending(), 1);
                   r.vm->cancelModelLoad();
                   r.recognizers.finish(0);
                   QTRY_VERIFY(r.whisper.lastError().has_value());
                   r.notificationCenter.posted.clear();
                   r.start();
                   QVERIFY(r.vm->isModelLoading());
               })
            << Kind::idle << QString()
            << QStringList { "Quillmar - Model Not Ready", "Quillmar - Loading Model" };
        // One notification that says why, and the retry is on its way.
        QTest::newRow("start after a failed load") << Scenario([](Rig& r) {
            r.vm->startModelLoad();
            QTRY_COMPARE(r.recognizers.pending(), 1);
            r.recognizers.fail(0, QStringLiteral("host not found"));
            QTRY_VERIFY(!r.vm->isModelLoading());
            r.notificationCenter.posted.clear();
            r.start();
            QVERIFY(r.vm->isModelLoading());
            QTRY_COMPARE(r.recognizers.requests.size(), 2);
            QCOMPARE(r.notificationCenter.posted.value(0).body,
                QString("The speech model could not be loaded: host not found. Trying "
                        "again now."));
        }) << Kind::idle << QString() << QStringList { "Quillmar - Model Not Loaded" };
        QTest::newRow("start without model, load running")
            << Scenario([](Rig& r) {
                   r.vm->startModelLoad();
                   r.start();
               })
            << Kind::error << "Whisper model not loaded"
            << QStringList { "Quillmar - Model Not Ready" };
        QTest::newRow("microphone denied: no timed return")
            << Scenario([](Rig& r) {
                   r.loadModel();
                   r.permissions.authorization = FakePermissionsBackend::kDenied;
                   r.start();
                   r.clock.advance(10s);
               })
            << Kind::error
            << "Audio capture failed: Microphone permission denied. Please allow it in the "
               "desktop's sound settings."
            << QStringList { "Quillmar - Microphone Access Needed" };
        QTest::newRow("microphone undecided, then refused")
            << Scenario([](Rig& r) {
                   r.loadModel();
                   r.permissions.authorization = FakePermissionsBackend::kNotDetermined;
                   r.permissions.userGrants = false;
                   r.start();
                   QCOMPARE(int(r.permissions.dialogsShown), 1);
               })
            << Kind::error
            << "Audio capture failed: Microphone permission denied. Please allow it in the "
               "desktop's sound settings."
            << QStringList { "Quillmar - Microphone Access Needed" };
        // The overlay only flashes: the notification is what the user sees.
        QTest::newRow("recorder fails, idle 3 s later") << Scenario([](Rig& r) {
            r.loadModel();
            r.setMicrophonePresent(false);
            r.start();
            QTRY_VERIFY(r.vm->state().isError());
            QCOMPARE(r.notificationCenter.posted.value(0).body,
                r.vm->state().errorValue()->errorDescription());
            QCOMPARE(r.clock.pendingSleepers(), 0);
            r.clock.advance(2999ms);
            QVERIFY(r.vm->state().isError());
            r.clock.advance(1ms);
        }) << Kind::idle << QString() << QStringList { "Quillmar - Recording Failed" };
        QTest::newRow("stop with too little audio beeps") << Scenario([](Rig& r) {
            r.loadModel();
            r.start();
            r.speak(4000);
            r.run(r.vm->stopRecording());
            QCOMPARE(r.sounds.beeps, 1);
            QCOMPARE(r.recognizer->calls.size(), 0);
        }) << Kind::idle << QString() << QStringList {};
        QTest::newRow("completed, idle 2 s later") << Scenario([](Rig& r) {
            r.loadModel();
            r.dictate();
            QTRY_VERIFY(r.vm->state().isCompleted());
            r.advanceUntil([&] { return !r.sounds.played.isEmpty(); }); // delivered
            // No step of the dictation waits while the result shows: one left suspended by a
            // quit would never be freed.
            QCOMPARE(r.clock.pendingSleepers(), 0);
            r.clock.advance(1999ms);
            QVERIFY(r.vm->state().isCompleted());
            r.clock.advance(1ms);
        }) << Kind::idle << QString() << QStringList {};
        QTest::newRow("a quick next result shows for its own 2 s") << Scenario([](Rig& r) {
            r.loadModel();
            r.dictate();
            QTRY_VERIFY(r.vm->state().isCompleted());
            r.advanceUntil([&] { return !r.sounds.played.isEmpty(); });
            r.clock.advance(1500ms);
            r.dictate();
            QTRY_VERIFY(r.vm->state().isCompleted());
            r.advanceUntil([&] { return r.sounds.played.size() == 2; });
            r.clock.advance(1999ms);
            QVERIFY(r.vm->state().isCompleted());
            r.clock.advance(1ms);
        }) << Kind::idle << QString() << QStringList {};
        QTest::newRow("the last result's time ends during the next one's paste") << Scenario(
            [](Rig& r) {
                r.loadModel();
                r.dictate();
                QTRY_VERIFY(r.vm->state().isCompleted());
                r.advanceUntil([&] { return !r.sounds.played.isEmpty(); });
                const qint64 firstShown = r.clock.monotonicMs();
                r.clock.advance(1990ms);
                r.dictate();
                QTRY_VERIFY(r.vm->state().isCompleted());
                // The paste's own waits pass the first result's two seconds.
                r.advanceUntil(
                    [&] { return r.sounds.played.size() == 2 || !r.vm->state().isCompleted(); });
                QVERIFY(r.vm->state().isCompleted());
                QVERIFY(r.clock.monotonicMs() - firstShown > 2000);
                r.clock.advance(1999ms);
                QVERIFY(r.vm->state().isCompleted());
                r.clock.advance(1ms);
            }) << Kind::idle << QString() << QStringList {};
        QTest::newRow("no speech: error, idle 3 s later") << Scenario([](Rig& r) {
            r.loadModel(QStringLiteral("  "));
            r.dictate();
            QTRY_VERIFY(r.vm->state().isError());
            QCOMPARE(r.vm->state().errorValue()->errorDescription(),
                QString("Transcription failed: No speech detected"));
            QCOMPARE(r.vm->transcriptionHistory().size(), 0);
            QCOMPARE(r.statistics.totalTranscriptions(), 0);
            r.clock.advance(3s);
        }) << Kind::idle << QString() << QStringList {};
        QTest::newRow("a new recording outlives the old error's return") << Scenario([](Rig& r) {
            r.loadModel();
            r.setMicrophonePresent(false);
            r.start();
            QTRY_VERIFY(r.vm->state().isError());
            r.clock.advance(1s);
            r.setMicrophonePresent(true);
            r.start();
            QTRY_VERIFY(r.vm->state().isRecording());
            r.clock.advance(3s);
        }) << Kind::recording << QString() << QStringList { "Quillmar - Recording Failed" };
        QTest::newRow("a new recording outlives the completed return") << Scenario([](Rig& r) {
            r.loadModel();
            r.dictate();
            QTRY_VERIFY(r.vm->state().isCompleted());
            r.clock.advance(500ms);
            r.start();
            r.clock.advance(2s);
        }) << Kind::recording << QString() << QStringList {};
        QTest::newRow("start while recording is ignored") << Scenario([](Rig& r) {
            r.loadModel();
            r.start();
            const int captures = r.captures.createdFor.size();
            r.run(r.vm->startRecording());
            QCOMPARE(r.captures.createdFor.size(), captures);
        }) << Kind::recording << QString() << QStringList {};
        QTest::newRow("toggle starts, toggle stops") << Scenario([](Rig& r) {
            r.loadModel();
            r.run(r.vm->toggleRecording());
            QTRY_VERIFY(r.vm->state().isRecording());
            r.speak();
            r.run(r.vm->toggleRecording());
            QTRY_VERIFY(r.vm->state().isCompleted());
        }) << Kind::completed << QString() << QStringList {};
        QTest::newRow("cancel while recording") << Scenario([](Rig& r) {
            r.loadModel();
            r.start();
            r.speak();
            r.vm->cancelRecording();
            QVERIFY(!r.vm->audioRecorder().isRecording());
        }) << Kind::idle << QString() << QStringList {};
        QTest::newRow("cancel while the recorder is starting") << Scenario([](Rig& r) {
            r.loadModel();
            r.captures.configure = [](FakeAudioCapture& capture, int) { capture.holdStart = true; };
            r.run(r.vm->startRecording());
            QTRY_VERIFY(r.captures.last && r.vm->state().isRecording());
            r.vm->cancelRecording();
            r.captures.last->release();
            QTRY_VERIFY(r.running.back().isReady());
        }) << Kind::idle << QString() << QStringList {};
        QTest::newRow("cancel while the microphone is checked") << Scenario([](Rig& r) {
            r.loadModel();
            QSemaphore statusRead;
            r.permissions.statusGate = &statusRead;
            r.run(r.vm->startRecording());
            QCoreApplication::processEvents();
            r.vm->cancelRecording();
            statusRead.release();
            QTRY_VERIFY(r.running.back().isReady());
            r.permissions.statusGate = nullptr;
        }) << Kind::idle << QString() << QStringList {};
        QTest::newRow("cancel in idle") << Scenario([](Rig& r) { r.vm->cancelRecording(); })
                                        << Kind::idle << QString() << QStringList {};
        QTest::newRow("cancel in error")
            << Scenario([](Rig& r) {
                   r.start();
                   r.vm->cancelRecording();
               })
            << Kind::idle << QString()
            << QStringList { "Quillmar - Model Not Ready", "Quillmar - Loading Model" };
        QTest::newRow("cancel while processing: the pipeline still completes") << Scenario(
            [](Rig& r) {
                r.stopIntoOneSecondTranscription();
                r.vm->cancelRecording();
                QVERIFY(r.vm->state().isIdle());
                r.clock.advance(1s);
            }) << Kind::completed << QString() << QStringList {};
        // An overtaken pipeline writes no state and pastes nothing; its text stays in history.
        QTest::newRow("stale pipeline never overwrites a newer dictation") << Scenario([](Rig& r) {
            r.stopIntoOneSecondTranscription();
            r.vm->cancelRecording();
            r.start();
            QTRY_VERIFY(r.vm->state().isRecording());
            r.clock.advance(1s);
            QCOMPARE(r.vm->transcriptionHistory().size(), 1);
            QVERIFY(r.clipboard.history.isEmpty());
        }) << Kind::recording << QString() << QStringList {};
    }

    void transitions()
    {
        QFETCH(Scenario, scenario);
        QFETCH(Kind, expected);
        QFETCH(QString, errorText);
        QFETCH(QStringList, notifications);
        Rig rig;
        scenario(rig);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(rig.vm->state().kind(), expected);
        if (!errorText.isEmpty())
            QCOMPARE(rig.vm->state().errorValue()->errorDescription(), errorText);
        QCOMPARE(rig.notificationTitles(), notifications);
        // The microphone records only while a dictation does.
        if (!rig.vm->state().isRecording()) QVERIFY(!rig.vm->audioRecorder().isRecording());
    }

    // The second start arrives while the first one waits for the microphone check: two
    // push-to-talk presses queued while the main thread was busy, the shortcut and the tray
    // item. One dictation runs, which the next press stops and delivers.
    void secondStartWhileTheFirstIsOnItsWay_data()
    {
        QTest::addColumn<Scenario>("presses");
        QTest::newRow("shortcut, then the tray item") << Scenario([](Rig& r) {
            r.hotkeys.onRecordingToggle();
            QCoreApplication::processEvents();
            r.run(r.vm->toggleRecording());
        });
        QTest::newRow("push to talk pressed twice")
            << Scenario([](Rig& r) { r.hotkeys.onRecordingStart(), r.hotkeys.onRecordingStart(); });
    }
    void secondStartWhileTheFirstIsOnItsWay()
    {
        QFETCH(Scenario, presses);
        // Before the rig: a read released at the end may still be inside the gate until the
        // rig's permission checks have waited for it.
        QSemaphore statusRead;
        Rig rig;
        rig.loadModel();
        rig.permissions.statusGate = &statusRead;
        // Whatever fails, no read stays blocked when the rig goes.
        const auto openGate = qScopeGuard([&] {
            rig.permissions.statusGate = nullptr;
            statusRead.release(16);
        });
        LogCapture log;
        presses(rig);
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        statusRead.release(2);
        QTRY_VERIFY(rig.vm->state().isRecording());
        rig.permissions.statusGate = nullptr;
        QTest::qWait(20);
        QVERIFY(rig.vm->state().isRecording());
        QVERIFY(rig.vm->audioRecorder().isRecording());
        QCOMPARE(rig.notificationTitles(), QStringList());
        QVERIFY(log.text().contains("A start is already on its way, ignoring this one"));

        rig.speak();
        rig.hotkeys.onRecordingToggle();
        QTRY_VERIFY(rig.vm->state().isCompleted());
        QCOMPARE(rig.keys.pastes, 1);
        QCOMPARE(rig.clipboard.history.size(), 1);
        QVERIFY(rig.clipboard.text().startsWith("Hello world"));
        QVERIFY(!rig.vm->audioRecorder().isRecording());
        // And the next dictation starts as usual.
        rig.clock.advance(2s);
        rig.start();
        QVERIFY(rig.vm->state().isRecording());
    }

    // What the user does while a start is on its way, caught at each of the start's waits:
    // the last event decides. A release, a second toggle press or Escape ends the start, so
    // nothing records afterwards and no overlay stays up; a press after that starts a
    // dictation of its own, which records and keeps its words.
    void eventsWhileAStartIsOnItsWay_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("recording"); // after the last event
        const QList<std::pair<QStringList, bool>> sequences {
            { { "press", "release" }, false },
            { { "press", "release", "press" }, true },
            { { "press", "release", "press", "release" }, false },
            { { "toggle", "toggle" }, false },
            { { "toggle", "toggle", "toggle" }, true },
            { { "press", "cancel" }, false },
            { { "press", "cancel", "press" }, true },
        };
        for (const char* wait :
            { "status read", "permission request", "recorder check", "capture start" })
            for (const auto& [events, recording] : sequences)
                QTest::addRow("%s: %s", wait, qPrintable(events.join(", ")))
                    << QString(wait) << events << recording;
    }
    void eventsWhileAStartIsOnItsWay()
    {
        QFETCH(QString, wait);
        QFETCH(QStringList, events);
        QFETCH(bool, recording);
        // Before the rig: a start that the events ended may still be inside a gate until the
        // rig's permission checks have waited for it.
        QSemaphore statusRead;
        QSemaphore accessAsked;
        Rig rig;
        rig.loadModel();
        const auto openGates = [&] {
            rig.permissions.statusGate = nullptr;
            rig.permissions.requestGate = nullptr;
            statusRead.release(16);
            accessAsked.release(16);
        };
        // Whatever fails, no read stays blocked when the rig goes.
        const auto openAtEnd = qScopeGuard(openGates);
        // An ended start's microphone probe may come after the next start's capture.
        QList<QPointer<FakeAudioCapture>> captures;
        rig.captures.configure = [&](FakeAudioCapture& capture, int number) {
            captures.append(&capture);
            capture.holdStart = wait == "capture start" && number == 2;
        };
        if (wait == "permission request") {
            rig.permissions.authorization = FakePermissionsBackend::kNotDetermined;
            rig.permissions.requestGate = &accessAsked;
        } else if (wait != "capture start") {
            rig.permissions.statusGate = &statusRead;
        }
        const auto play = [&](const QString& event) {
            if (event == "press") rig.hotkeys.onRecordingStart();
            if (event == "release") rig.hotkeys.onRecordingStop();
            if (event == "toggle") rig.hotkeys.onRecordingToggle();
            if (event == "cancel") rig.hotkeys.onRecordingCancel();
            for (int turn = 0; turn < 20; ++turn)
                QCoreApplication::processEvents();
        };

        play(events.first());
        // The first start has reached its wait before anything else happens.
        if (wait == "status read") QTRY_COMPARE(rig.permissions.statusReads.load(), 1);
        if (wait == "permission request") QTRY_COMPARE(rig.permissions.requests.load(), 1);
        if (wait == "recorder check") {
            QTRY_COMPARE(rig.permissions.statusReads.load(), 1);
            statusRead.release(); // the view model's read; the recorder's waits
            QTRY_COMPARE(rig.permissions.statusReads.load(), 2);
        }
        if (wait == "capture start") QTRY_COMPARE(rig.captures.createdFor.size(), 2);
        QPointer<FakeAudioCapture> held = rig.captures.last;
        for (const QString& event : events.mid(1))
            play(event);
        openGates();
        if (held) held->release();

        if (recording) {
            QTRY_VERIFY(rig.vm->state().isRecording() && rig.vm->audioRecorder().isRecording());
        } else {
            // A start that still went on would be recording within a few turns.
            QTest::qWait(200);
            QVERIFY(!rig.vm->state().isRecording());
            QVERIFY(!rig.vm->audioRecorder().isRecording());
            for (const auto& capture : captures)
                QVERIFY(!capture || !capture->isRunning());
            // The next press starts a dictation.
            rig.hotkeys.onRecordingStart();
            QTRY_VERIFY(rig.vm->state().isRecording() && rig.vm->audioRecorder().isRecording());
        }
        QCOMPARE(rig.notificationTitles(), QStringList());
        // What the user says now is what is kept.
        QPointer<FakeAudioCapture> running;
        for (const auto& capture : captures)
            if (capture && capture->isRunning()) running = capture;
        QVERIFY(running);
        running->deliver(QList<float>(24000, 0.2f));
        if (events.last() == "toggle")
            rig.hotkeys.onRecordingToggle();
        else
            rig.hotkeys.onRecordingStop();
        QTRY_VERIFY(rig.vm->state().isCompleted());
        QCOMPARE(rig.recognizer->samples.size(), 1);
        QCOMPARE(rig.recognizer->samples.first().size(), 24000);
        QCOMPARE(rig.vm->transcriptionHistory().size(), 1);
        QVERIFY(!rig.vm->audioRecorder().isRecording());
    }

    // The next dictation starts while the last one's paste is still under way, in the window
    // its text went to (just after the keys, or while the paste still brings its own window
    // to the front); the user then moves to another window and stops. Each text goes where
    // its own dictation started.
    void theNextDictationKeepsItsTargetDuringThePaste_data()
    {
        QTest::addColumn<bool>("firstTargetBehind");
        QTest::newRow("next start just after the keys") << false;
        QTest::newRow("next start while the paste waits for its window") << true;
    }
    void theNextDictationKeepsItsTargetDuringThePaste()
    {
        QFETCH(bool, firstTargetBehind);
        const platform::WindowInfo editor { 42, 4242, QStringLiteral("Editor") };
        const platform::WindowInfo notes { 43, 4343, QStringLiteral("Notes") };
        const platform::WindowInfo browser { 44, 4444, QStringLiteral("Browser") };
        Rig rig;
        rig.settings.setAutoPasteEnabled(true);
        rig.windows.front = editor;
        rig.loadModel();
        rig.start();
        rig.speak();
        // The second dictation is started where the user is when the first text comes.
        const platform::WindowInfo second = firstTargetBehind ? notes : editor;
        if (firstTargetBehind) {
            rig.windows.front = notes;
            rig.windows.checksUntilFrontmost = 5;
        }
        rig.run(rig.vm->stopRecording());
        if (firstTargetBehind) {
            QTRY_VERIFY(rig.vm->state().isCompleted());
            QCOMPARE(rig.keys.pastes, 0);
        } else {
            QTRY_COMPARE(rig.keys.pastes, 1);
        }
        rig.start();
        QVERIFY(rig.vm->state().isRecording());
        rig.clock.advance(2s); // the first paste ends
        QCOMPARE(rig.keys.pastes, 1);
        rig.windows.checksUntilFrontmost = 0;
        rig.windows.front = browser;
        rig.speak();
        rig.run(rig.vm->stopRecording());
        QTRY_VERIFY(rig.vm->state().isCompleted());
        rig.clock.advance(2s);
        QCOMPARE(rig.keys.pastes, 2);
        const QList<quint64> activated = firstTargetBehind ? QList<quint64> { editor.id, second.id }
                                                           : QList<quint64> { second.id };
        QCOMPARE(rig.windows.activated, activated);
        QCOMPARE(rig.windows.front->id, second.id);
    }

    // Escape while "Transcribing...": the text reaches the history and the statistics, but no
    // window, not even the one that is in front by the time the text is ready.
    // The recogniser reads the machine while the user speaks, not after the key is released:
    // once per recording, before its transcription.
    void theRecognizerGetsReadyAsTheRecordingStarts()
    {
        Rig rig;
        rig.loadModel();
        rig.start();
        QVERIFY(rig.vm->state().isRecording());
        QCOMPARE(rig.recognizer->preparedBefore, QList<int> { 0 });
        rig.speak();
        rig.hotkeys.onRecordingToggle();
        QTRY_VERIFY(rig.vm->state().isCompleted());
        QCOMPARE(rig.recognizer->calls.size(), 1);
        QCOMPARE(rig.recognizer->preparedBefore, QList<int> { 0 });
    }

    void cancelDuringProcessingPastesNothing()
    {
        Rig rig;
        rig.stopIntoOneSecondTranscription();
        QCOMPARE(rig.clipboard.history, QStringList());
        rig.hotkeys.onRecordingCancel();
        QTRY_VERIFY(rig.vm->state().isIdle());
        rig.windows.front = platform::WindowInfo { 43, 4343, QStringLiteral("Browser") };
        rig.clock.advance(1s);
        QTRY_VERIFY(rig.vm->state().isCompleted());
        rig.clock.advance(1s);
        QCOMPARE(rig.keys.pastes, 0);
        QCOMPARE(rig.clipboard.history, QStringList());
        QVERIFY(rig.sounds.played.isEmpty());
        QCOMPARE(rig.vm->transcriptionHistory().size(), 1);
        QCOMPARE(rig.statistics.totalTranscriptions(), 1);
        rig.clock.advance(2s);
        QVERIFY(rig.vm->state().isIdle());

        // The next dictation pastes again, into its own window.
        rig.dictate();
        rig.clock.advance(1s);
        QTRY_COMPARE(rig.keys.pastes, 1);
        QCOMPARE(rig.clipboard.history.size(), 1);
    }

    // A change to a model that cannot be fetched keeps the model in use, as the choice too:
    // after a restart it is the one loaded. Home shows no error while dictation works.
    void failedModelChangeKeepsTheChoice_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("download fails") << false;
        QTest::newRow("user cancels") << true;
    }
    void failedModelChangeKeepsTheChoice()
    {
        QFETCH(bool, cancel);
        Rig rig;
        rig.settings.setSelectedModel(WhisperModelVariant::tiny);
        rig.loadModel();
        QCOMPARE(rig.whisper.loadedModel(), WhisperModelVariant::tiny);

        rig.settings.setSelectedModel(WhisperModelVariant::small);
        QSignalSpy ended(&rig.whisper, &WhisperService::modelLoadFinished);
        rig.vm->startModelLoad();
        QTRY_COMPARE(rig.recognizers.pending(), 1);
        if (cancel) {
            rig.vm->cancelModelLoad();
            rig.recognizers.failPending(QStringLiteral("cancelled"));
        } else {
            rig.recognizers.failPending(QStringLiteral("Host not found"));
        }
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(!rig.vm->isModelLoading());

        QCOMPARE(rig.settings.selectedModel(), WhisperModelVariant::tiny);
        QCOMPARE(rig.whisper.loadedModel(), WhisperModelVariant::tiny);
        QVERIFY(rig.vm->isReady());
        QVERIFY(!rig.vm->state().isError());
        if (!cancel) {
            QCOMPARE(rig.notificationTitles(), QStringList { "Quillmar - Error" });
            QCOMPARE(rig.notificationCenter.posted[0].body,
                QString("Failed to load model: Host not found. Still using Tiny (Multilingual)."));
        }
        MemorySecretStore secrets;
        UserSettings restarted(rig.store, secrets);
        QCOMPARE(restarted.selectedModel(), WhisperModelVariant::tiny);

        // Dictation goes on with the model in use.
        rig.dictate();
        QTRY_VERIFY(rig.vm->state().isCompleted());
    }

    void escapeIsGrabbedOnlyWhileDictating()
    {
        Rig rig;
        rig.loadModel();
        const auto escapeGrabbed = [&] {
            for (const auto& combination : rig.grabber.grabbed)
                if (combination
                    == HotkeyService::defaultCombination(HotkeyService::cancelRecording))
                    return true;
            return false;
        };
        QVERIFY(!escapeGrabbed());
        rig.start();
        QVERIFY(escapeGrabbed());
        rig.vm->cancelRecording();
        QVERIFY(!escapeGrabbed());
    }

    void silenceStopsOnlyInVoiceActivatedMode_data()
    {
        QTest::addColumn<RecordingMode>("mode");
        QTest::addColumn<bool>("stops");
        QTest::newRow("push to talk") << RecordingMode::pushToTalk << false;
        QTest::newRow("toggle") << RecordingMode::toggle << false;
        QTest::newRow("voice activated") << RecordingMode::voiceActivated << true;
    }
    void silenceStopsOnlyInVoiceActivatedMode()
    {
        QFETCH(RecordingMode, mode);
        QFETCH(bool, stops);
        Rig rig;
        rig.settings.setRecordingMode(mode);
        rig.loadModel();
        rig.start();
        rig.speak();
        rig.vm->audioRecorder().onSilenceDetected(rig.vm->audioRecorder().recordingNumber());
        QTest::qWait(20);
        if (stops)
            QTRY_VERIFY(rig.vm->state().isCompleted());
        else
            QVERIFY(rig.vm->state().isRecording());
    }

    void maximumDurationStopsLikeAUserStop()
    {
        Rig rig;
        rig.settings.setMaxRecordingDuration(1.0);
        rig.loadModel();
        rig.start();
        rig.speak(16000);
        rig.clock.advance(1100ms);
        QTRY_VERIFY(rig.vm->state().isCompleted());
        QCOMPARE(rig.vm->transcriptionHistory().size(), 1);
    }

    // auto-paste x auto-copy x trailing space
    void delivery_data()
    {
        QTest::addColumn<bool>("autoPaste");
        QTest::addColumn<bool>("autoCopy");
        QTest::addColumn<bool>("trailingSpace");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("pastes");
        for (const bool paste : { true, false })
            for (const bool copy : { true, false })
                for (const bool space : { true, false }) {
                    const QString text = space ? "Hello world " : "Hello world";
                    const QString expected = paste || copy ? text : QString();
                    QTest::addRow("paste=%d copy=%d space=%d", paste, copy, space)
                        << paste << copy << space << expected << (paste ? 1 : 0);
                }
    }
    void delivery()
    {
        QFETCH(bool, autoPaste);
        QFETCH(bool, autoCopy);
        QFETCH(bool, trailingSpace);
        QFETCH(QString, clipboard);
        QFETCH(int, pastes);
        Rig rig;
        rig.settings.setAutoPasteEnabled(autoPaste);
        rig.settings.setAutoCopyToClipboard(autoCopy);
        rig.settings.setAddTrailingSpace(trailingSpace);
        rig.loadModel(QStringLiteral(" hello world"));
        rig.dictate();
        QTRY_VERIFY(rig.vm->state().isCompleted());
        rig.clock.advance(2s); // the paste's own waits
        QTRY_COMPARE(rig.clipboard.text(), clipboard);
        QCOMPARE(rig.keys.pastes, pastes);
        // Whatever is delivered, the raw text is in the history and counted.
        QCOMPARE(rig.vm->currentTranscription(), QString("hello world"));
        QCOMPARE(rig.vm->transcriptionHistory().first().text, QString("hello world"));
        QCOMPARE(rig.statistics.totalDictatedWords(), 2);
        QCOMPARE(rig.sounds.played, QStringList { "Pop" });
    }

    // A dictation cancelled with Escape leaves no target behind: the next one, started from
    // Quillmar's own window, does not bring the old window back to paste there.
    void aCancelledDictationForgetsItsTarget()
    {
        Rig rig;
        rig.loadModel();
        rig.start();
        rig.vm->cancelRecording();
        rig.windows.front = platform::WindowInfo { 7, 77, QStringLiteral("Quillmar") };
        rig.windows.ownWindows = { 7 };
        rig.dictate();
        QTRY_VERIFY(rig.vm->state().isCompleted());
        rig.clock.advance(2s);
        QTRY_COMPARE(rig.clipboard.text(), QString("Hello world "));
        QVERIFY2(!rig.windows.activated.contains(42), "the cancelled dictation's window");
    }

    // The window in front at the start was closed before the text came: nothing is typed into
    // whatever is in front now; the text waits on the clipboard and the user hears why, with
    // the key that pastes where they dictated (a terminal takes Shift+Insert).
    void aClosedTargetGetsNoPaste_data()
    {
        QTest::addColumn<platform::WindowInfo>("target");
        QTest::addColumn<QString>("pasteKey");
        QTest::newRow("editor") << platform::WindowInfo { 42, 4242, QStringLiteral("Editor") }
                                << "paste it with Ctrl+V.";
        QTest::newRow("terminal") << platform::WindowInfo { 42, 4242, QStringLiteral("XTerm"),
            QStringLiteral("xterm") }
                                  << "paste it with Shift+Insert in a terminal, Ctrl+V elsewhere.";
    }
    void aClosedTargetGetsNoPaste()
    {
        QFETCH(platform::WindowInfo, target);
        QFETCH(QString, pasteKey);
        Rig rig;
        rig.windows.front = target;
        rig.loadModel();
        rig.start();
        rig.speak();
        rig.windows.closedWindows = { 42 };
        rig.windows.front = platform::WindowInfo { 43, 4343, QStringLiteral("Browser") };
        rig.run(rig.vm->stopRecording());
        QTRY_VERIFY(rig.vm->state().isCompleted());
        rig.clock.advance(2s);
        QTRY_COMPARE(rig.clipboard.text(), QString("Hello world "));
        QCOMPARE(rig.keys.pastes, 0);
        QVERIFY(rig.windows.activated.isEmpty());
        QCOMPARE(rig.notificationTitles(), QStringList { "Quillmar - Not Pasted" });
        QCOMPARE(rig.notificationCenter.posted.first().body,
            "The window you dictated for was closed. The text is on the clipboard: " + pasteKey);
    }

    // The paste comes first: with the target in front its keys are out before the completed
    // state and the new history entry reach the views (their refresh would hold the paste up);
    // the stored history follows, whole.
    void pasteComesBeforeTheViewsRefresh()
    {
        Rig rig;
        rig.settings.setAutoPasteEnabled(true);
        rig.windows.front = platform::WindowInfo { 7, 77, QStringLiteral("Editor") };
        rig.loadModel(QStringLiteral(" hello world"));
        QStringList seen;
        QObject::connect(rig.vm.get(), &TranscriptionViewModel::stateChanged,
            [&](const TranscriptionState& state) {
                if (state.isCompleted()) seen << QString("completed, keys %1").arg(rig.keys.pastes);
            });
        QObject::connect(rig.vm.get(), &TranscriptionViewModel::transcriptionHistoryChanged,
            [&] { seen << QString("history, keys %1").arg(rig.keys.pastes); });
        rig.dictate();
        QTRY_COMPARE(seen, (QStringList { "completed, keys 1", "history, keys 1" }));
        QCOMPARE(rig.clipboard.text(), QString("Hello world "));
        const QJsonArray stored = rig.storedHistory(); // waits for the queued write
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().toObject().value("text").toString(), QString("hello world"));
        QCOMPARE(rig.statistics.totalDictatedWords(), 2);
    }

    // The switch alone decides; without it the local rules make the improved text.
    void aiGate_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<std::optional<QString>>("key");
        QTest::addColumn<bool>("asksOllama");
        QTest::newRow("off") << false << AIProvider::ollama << std::optional<QString>("k") << false;
        QTest::newRow("on, ollama, no key")
            << true << AIProvider::ollama << std::optional<QString>() << true;
        QTest::newRow("on, claude, no key")
            << true << AIProvider::claude << std::optional<QString>() << false;
    }
    void aiGate()
    {
        QFETCH(bool, enabled);
        QFETCH(AIProvider, provider);
        QFETCH(std::optional<QString>, key);
        QFETCH(bool, asksOllama);
        Rig rig;
        rig.ollama.route("GET", "/api/tags", [](const auto&) {
            return LocalHttpServer::Response { 200, R"({"models":[{"name":"qwen2.5:3b"}]})", {}, {},
                -1 };
        });
        rig.ollama.route("POST", "/api/generate", [](const auto&) {
            return LocalHttpServer::Response { 200, R"({"response":"Hello, AI world!"})", {}, {},
                -1 };
        });
        rig.settings.setEnableAITextImprovement(enabled);
        rig.settings.setAiProvider(provider);
        rig.settings.setClaudeAPIKey(key);
        rig.loadModel(QStringLiteral(" hello world"));
        rig.dictate();
        QTRY_VERIFY(rig.vm->state().isCompleted());
        bool asked = false;
        for (const auto& request : rig.ollama.requests)
            asked |= request.path == "/api/generate";
        QCOMPARE(asked, asksOllama);
        const TranscriptionResult result = *rig.vm->state().result();
        QCOMPARE(result.improvedText,
            std::optional<QString>(asksOllama ? "Hello, AI world!" : "Hello world."));
        // The delivered text never is the improved one.
        rig.clock.advance(2s);
        QTRY_COMPARE(rig.clipboard.text(), QString("Hello world "));
    }

    void improvedTextAbsentWhenUnchanged()
    {
        Rig rig;
        rig.loadModel(QStringLiteral(" Hello world."));
        rig.dictate();
        QTRY_VERIFY(rig.vm->state().isCompleted());
        QVERIFY(!rig.vm->transcriptionHistory().first().improvedText);
        QVERIFY(!rig.storedHistory().first().toObject().contains("improvedText"));
    }

    void modelLoadFailureAndCancel()
    {
        Rig rig;
        rig.vm->startModelLoad();
        QTRY_COMPARE(rig.recognizers.pending(), 1);
        rig.recognizers.fail(0, QStringLiteral("disk full"));
        QTRY_VERIFY(!rig.vm->isModelLoading());
        QVERIFY(rig.vm->state().isError());
        const QString text = rig.vm->state().errorValue()->errorDescription();
        QVERIFY2(
            text.startsWith("Failed to load model: ") && text.count("Failed to load model") == 1,
            qPrintable(text));
        QCOMPARE(rig.notificationTitles(), QStringList { "Quillmar - Error" });
        QCOMPARE(rig.notificationCenter.posted.first().body, text);

        // A retry clears the error at once; a cancel resets the loading fields at once.
        rig.vm->retryModelLoad();
        QVERIFY(rig.vm->state().isIdle());
        QVERIFY(rig.vm->isModelLoading());
        QTRY_COMPARE(rig.recognizers.requests.size(), 2);
        rig.vm->cancelModelLoad();
        QVERIFY(!rig.vm->isModelLoading());
        QCOMPARE(rig.vm->modelLoadingProgress(), 0.0);
        rig.recognizers.finish(1); // too late: the load was cancelled
        QTRY_VERIFY(rig.vm->state().isError());
        QCOMPARE(rig.vm->state().errorValue()->errorDescription(),
            QString("Failed to load model: Transcription cancelled"));
        QVERIFY(!rig.vm->isReady());
    }

    // A change of model that fails during a recording, downloaded or on disk, keeps the
    // loaded model: the recording goes on and its stop is transcribed; the failure is told.
    void failedModelChangeDuringARecordingKeepsDictating_data()
    {
        QTest::addColumn<bool>("onDisk");
        QTest::newRow("download fails") << false;
        QTest::newRow("model on disk fails") << true;
    }
    void failedModelChangeDuringARecordingKeepsDictating()
    {
        QFETCH(bool, onDisk);
        Rig rig;
        rig.loadModel();
        rig.start();
        rig.speak(16000);
        if (onDisk) QVERIFY(QDir().mkpath(rig.whisper.modelsFolder() + "/small"));
        rig.settings.setSelectedModel(WhisperModelVariant::small);
        rig.vm->startModelLoad();
        QTRY_COMPARE(rig.recognizers.pending(), 1);
        rig.recognizers.fail(rig.recognizers.requests.size() - 1, QStringLiteral("HTTP 404"));
        QTRY_VERIFY(!rig.vm->isModelLoading());
        QVERIFY(rig.vm->state().isRecording());
        QVERIFY(rig.vm->audioRecorder().isRecording());
        QVERIFY(rig.vm->isReady());
        QCOMPARE(rig.notificationTitles(), QStringList { "Quillmar - Error" });
        QVERIFY(rig.notificationCenter.posted.first().body.endsWith(
            "Still using " + displayName(WhisperModelVariant::base) + "."));
        rig.run(rig.vm->stopRecording());
        QTRY_VERIFY(rig.vm->state().isCompleted());
        QCOMPARE(rig.recognizer->samples.size(), 1);
    }

    // A cancel that came while the recorder was still starting does not swallow the next
    // start: that one records and its stop transcribes.
    void startAfterACancelledStartRecords()
    {
        Rig rig;
        rig.loadModel();
        rig.captures.configure
            = [](FakeAudioCapture& capture, int number) { capture.holdStart = number == 2; };
        rig.run(rig.vm->startRecording());
        QTRY_COMPARE(rig.captures.createdFor.size(), 2);
        QPointer<FakeAudioCapture> held = rig.captures.last;
        rig.vm->cancelRecording();
        rig.start();
        QVERIFY(rig.vm->state().isRecording());
        QTRY_VERIFY(rig.vm->audioRecorder().isRecording());
        held->release();
        QTRY_VERIFY(!held);
        QVERIFY(rig.vm->state().isRecording());
        rig.speak();
        rig.run(rig.vm->stopRecording());
        QTRY_VERIFY(rig.vm->state().isCompleted());
        QCOMPARE(rig.recognizer->samples.size(), 1);
    }

    // Only the newest load writes the loading fields: a cancelled one that fails later leaves
    // the running load as it is.
    void aSupersededLoadWritesNothing()
    {
        Rig rig;
        rig.vm->startModelLoad();
        QTRY_COMPARE(rig.recognizers.pending(), 1);
        rig.vm->cancelModelLoad();
        rig.vm->startModelLoad();
        QVERIFY(rig.vm->isModelLoading());
        rig.recognizers.fail(0, QStringLiteral("disk full"));
        QTRY_COMPARE(rig.recognizers.requests.size(), 2);
        QVERIFY(rig.vm->isModelLoading());
        QVERIFY(rig.vm->state().isIdle());
        QVERIFY(rig.notificationTitles().isEmpty());
        rig.recognizers.finish(1);
        QTRY_VERIFY(rig.vm->isReady());
        QVERIFY(rig.vm->state().isIdle());
    }

    // The microphone is unplugged or the sound server stops mid-recording: the dictation ends
    // as a stop would, with what was said before, and the user is told why, that what was said
    // will be transcribed, and (for the server) what to do if it does not come back. With
    // nothing recorded before the loss, the notice promised a transcription that never came:
    // it says that nothing was recorded.
    void lostInputEndsTheRecording_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<int>("spoken");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        const QString transcribed = "What you said until then will be transcribed.";
        const QString nothing
            = "Nothing was recorded before that, so there is nothing to transcribe.";
        const QString microphone = "The microphone was disconnected, so the recording stopped. "
                                   "%1 To go on, reconnect it or choose another microphone on "
                                   "the Sound page.";
        const QString soundServer = "The sound server stopped, so the recording stopped. %1 If "
                                    "the sound server does not come back on its own, restart "
                                    "it (PulseAudio or PipeWire).";
        QTest::newRow("microphone unplugged")
            << false << 16000 << "Quillmar - Microphone Disconnected"
            << microphone.arg(transcribed);
        QTest::newRow("sound server stopped")
            << true << 16000 << "Quillmar - Sound Server Stopped" << soundServer.arg(transcribed);
        QTest::newRow("microphone unplugged before anything came")
            << false << 0 << "Quillmar - Microphone Disconnected" << microphone.arg(nothing);
        QTest::newRow("sound server stopped before anything came")
            << true << 0 << "Quillmar - Sound Server Stopped" << soundServer.arg(nothing);
        // Shorter than the shortest recording kept: nothing is transcribed either.
        QTest::newRow("microphone unplugged after a moment")
            << false << 800 << "Quillmar - Microphone Disconnected" << microphone.arg(nothing);
    }
    void lostInputEndsTheRecording()
    {
        QFETCH(bool, server);
        QFETCH(int, spoken);
        QFETCH(QString, title);
        QFETCH(QString, body);
        Rig rig;
        rig.loadModel();
        rig.start();
        rig.speak(spoken);
        if (server)
            emit rig.captures.last->interrupted(platform::AudioCapture::Failure::serverGone);
        else
            rig.setMicrophonePresent(false);
        QTRY_COMPARE(rig.notificationTitles(), QStringList { title });
        QCOMPARE(rig.notificationCenter.posted.first().body, body);
        if (spoken < 16000) {
            QTRY_VERIFY(rig.vm->state().isIdle());
            QVERIFY(rig.recognizer->samples.isEmpty());
            return;
        }
        QTRY_VERIFY(rig.vm->state().isCompleted());
        QCOMPARE(rig.recognizer->samples.size(), 1);
        QCOMPARE(rig.recognizer->samples.first().size(), spoken);
    }

    // The loss of a recording's input is still on its way when the user ends that recording
    // (and presses again): what runs then goes on, and nobody hears of a disconnected
    // microphone.
    void anInputLossOnItsWayStaysWithItsRecording_data()
    {
        QTest::addColumn<bool>("pressAgain");
        QTest::newRow("stopped: its own text arrives") << false;
        QTest::newRow("cancelled, and the next press records") << true;
    }
    void anInputLossOnItsWayStaysWithItsRecording()
    {
        QFETCH(bool, pressAgain);
        Rig rig;
        rig.loadModel();
        rig.start();
        rig.speak(16000);
        emit rig.captures.last->interrupted(platform::AudioCapture::Failure::sourceGone);
        // The loss takes two queued hops: it has arrived once a few more turns have run.
        const auto settle = [] {
            int turns = 0;
            std::function<void()> next = [&] {
                if (++turns < 3) QTimer::singleShot(0, next);
            };
            QTimer::singleShot(0, next);
            QTRY_COMPARE(turns, 3);
        };
        if (!pressAgain) {
            rig.run(rig.vm->stopRecording());
            QTRY_VERIFY(rig.vm->state().isCompleted());
            settle();
            QCOMPARE(rig.recognizer->samples.size(), 1);
            QCOMPARE(rig.recognizer->samples.first().size(), 16000);
            QCOMPARE(rig.notificationTitles(), QStringList());
            return;
        }
        // The new start's permission read is back before the loss arrives, so the new
        // dictation reaches the recording state first.
        rig.vm->cancelRecording();
        rig.run(rig.vm->startRecording());
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QTRY_VERIFY(rig.vm->audioRecorder().isRecording());
        QTRY_VERIFY(rig.captures.last->isRunning());
        rig.speak(8000);
        settle();
        QVERIFY(rig.vm->state().isRecording());
        QCOMPARE(rig.notificationTitles(), QStringList());
        rig.run(rig.vm->stopRecording());
        QTRY_VERIFY(rig.vm->state().isCompleted());
        QCOMPARE(rig.recognizer->samples.size(), 1);
        QCOMPARE(rig.recognizer->samples.first().size(), 8000);
        QCOMPARE(rig.notificationTitles(), QStringList());
    }

    // A notice of the recorder that ends a recording (its maximum length, silence, a lost
    // input) is still on its way, as on a busy machine, when the user cancels that recording
    // and presses again: the next recording runs by the time the notice arrives. It goes on,
    // keeps its words, and nobody hears of the old recording's end.
    void aRecorderNoticeOnItsWayStaysWithItsRecording_data()
    {
        QTest::addColumn<QString>("notice");
        QTest::newRow("maximum duration") << "maximum duration";
        QTest::newRow("silence") << "silence";
        QTest::newRow("microphone unplugged") << "microphone unplugged";
    }
    void aRecorderNoticeOnItsWayStaysWithItsRecording()
    {
        QFETCH(QString, notice);
        Rig rig;
        rig.settings.setMaxRecordingDuration(1.0);
        if (notice == "silence") {
            rig.settings.setRecordingMode(RecordingMode::voiceActivated);
            rig.settings.setSilenceDetection(true);
        }
        rig.loadModel();
        AudioRecorder& recorder = rig.vm->audioRecorder();
        // The recorder's notices reach the view model only when the test lets them.
        std::function<void()> held;
        const auto hold = [&held](auto& notice) {
            notice = [&held, handler = notice](
                         auto... arguments) { held = [=] { handler(arguments...); }; };
        };
        hold(recorder.onMaxDurationReached);
        hold(recorder.onSilenceDetected);
        hold(recorder.onInputLost);

        rig.start();
        rig.speak(8000);
        if (notice == "maximum duration") {
            rig.speak(11200); // 1.2 s in all
        } else if (notice == "silence") {
            for (int chunk = 0; chunk < 20 && !held; ++chunk) {
                rig.clock.advance(std::chrono::milliseconds(
                    qint64(rig.settings.silenceDuration() * 1000 / 4) + 1));
                rig.captures.last->deliver(QList<float>(1024, 0.0f));
            }
        } else {
            rig.setMicrophonePresent(false);
        }
        QTRY_VERIFY(held);
        if (notice == "microphone unplugged") rig.setMicrophonePresent(true);
        const quint64 first = recorder.recordingNumber();
        // Cancel and press again, in one turn.
        rig.hotkeys.onRecordingCancel();
        rig.hotkeys.onRecordingStart();
        QTRY_VERIFY(rig.vm->state().isRecording() && recorder.isRecording()
            && recorder.recordingNumber() > first && rig.captures.last->isRunning());
        held();
        // The notice takes a queued hop: it has arrived once a few more turns have run.
        int turns = 0;
        std::function<void()> next = [&] {
            if (++turns < 3) QTimer::singleShot(0, next);
        };
        QTimer::singleShot(0, next);
        QTRY_COMPARE(turns, 3);
        QVERIFY(rig.vm->state().isRecording());
        QVERIFY(recorder.isRecording());
        QCOMPARE(rig.notificationTitles(), QStringList());
        rig.speak(8000);
        rig.run(rig.vm->stopRecording());
        QTRY_VERIFY(rig.vm->state().isCompleted());
        QCOMPARE(rig.recognizer->samples.size(), 1);
        QCOMPARE(rig.recognizer->samples.first().size(), 8000);
        QCOMPARE(rig.vm->transcriptionHistory().size(), 1);
        QCOMPARE(rig.sounds.beeps, 0);
    }

    // The same without holding anything back: one recording reaches its maximum length, and
    // in that turn the user cancels it and presses again, round after round. Whichever comes
    // first, the limit's notice or the new recording, the new one records.
    void aLimitReachedNeverStopsTheNextRecording()
    {
        Rig rig;
        rig.settings.setMaxRecordingDuration(1.0);
        rig.loadModel();
        AudioRecorder& recorder = rig.vm->audioRecorder();
        int stopped = 0;
        for (int round = 0; round < 100; ++round) {
            rig.start();
            QVERIFY(rig.vm->state().isRecording());
            const quint64 first = recorder.recordingNumber();
            const int beeps = rig.sounds.beeps;
            rig.speak(19200);
            rig.hotkeys.onRecordingCancel();
            rig.hotkeys.onRecordingStart();
            // The new recording runs, or a notice that took it for its own has stopped it
            // (with the beep of a recording too short).
            QTRY_VERIFY((rig.vm->state().isRecording() && recorder.isRecording()
                            && recorder.recordingNumber() > first)
                || rig.sounds.beeps > beeps);
            for (int turn = 0; turn < 20; ++turn)
                QCoreApplication::processEvents();
            if (!rig.vm->state().isRecording()) ++stopped;
            rig.vm->cancelRecording();
            QTRY_VERIFY(rig.vm->state().isIdle() && !recorder.isRecording());
        }
        QCOMPARE(stopped, 0);
    }

    void startModelLoadWhileLoadingClearsErrorOnly()
    {
        Rig rig;
        rig.vm->startModelLoad();
        rig.start(); // error(modelNotLoaded), load already running
        QVERIFY(rig.vm->state().isError());
        rig.vm->startModelLoad();
        QVERIFY(rig.vm->state().isIdle());
        QTRY_COMPARE(rig.recognizers.requests.size(), 1);
    }

    void debugFileHasOneLineAfterLaunchThenGrows()
    {
        Rig rig;
        QFile file(platform::debugFilePath(platform::DebugFile::dictation));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith("] TranscriptionViewModel init - model loaded: false"));
        file.close();
        rig.start();
        QVERIFY(file.open(QIODevice::ReadOnly));
        lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[1].contains(
            "startRecording called - state: idle, isModelLoaded: false, isReady: false"));
        QVERIFY(lines[2].contains("Cannot start recording - MODEL NOT LOADED"));
        QVERIFY(lines[3].contains("Auto-triggering model load..."));
    }

    void shortcutCallbacksReachTheViewModel()
    {
        Rig rig;
        rig.loadModel();
        rig.hotkeys.onRecordingToggle();
        QTRY_VERIFY(rig.vm->state().isRecording());
        rig.hotkeys.onRecordingCancel();
        QTRY_VERIFY(rig.vm->state().isIdle());
        // Callbacks that outlive the view model do nothing.
        auto toggle = rig.hotkeys.onRecordingToggle;
        rig.vm.reset();
        QVERIFY(!rig.hotkeys.onRecordingToggle);
        toggle();
        QTest::qWait(10);
    }
};

QTEST_GUILESS_MAIN(TestTranscriptionViewModel)
#include "tst_transcriptionviewmodel.moc"
