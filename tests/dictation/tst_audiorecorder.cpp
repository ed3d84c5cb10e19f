/*
 * Exercises the dictation recorder against faked devices, captures, permissions, clock and
 * settings, all built by a Rig on a temporary folder. Each test builds a fresh Rig and runs
 * startRecording, either to completion through QCoro::waitFor or as a task kept to be resumed
 * later. It pushes sample chunks through the newest fake capture, then checks what stopRecording
 * returns along with the published level, duration, silence state, callbacks and last diagnostic
 * issue. Start failures are chosen by changing one fake before the start; on a first start,
 * capture creation 1 serves as the probe and creation 2 as the real capture. Saving is checked by
 * parsing the written WAV and by checking its name, its file modes and the private audio log.
 */
#include <cstring>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <QCoroTask>

#include "desktop/Permissions.h"
#include "platform/PermissionsBackend.h"
#include "audio/AudioDeviceService.h"
#include "dictation/AudioRecorder.h"
#include "settings/UserSettings.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "support/FakeAudioCapture.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/FakeClock.h"
#include "support/FakePermissionsBackend.h"
#include "support/MemorySecretStore.h"

using Issue = AudioDiagnosticIssue;
using namespace std::chrono_literals;

namespace {

// Everything a recorder needs, faked, on a temporary folder. One microphone "mic" by default.
struct Rig
{
    // Declared first, so the folder is removed last, after every object that writes below it;
    // members are built in declaration order, so store and secrets exist before settings, and
    // permissions exists before permissionChecks.
    QTemporaryDir dir;
    // The settings store lives inside the temporary folder, so no test reads or writes real
    // preferences.
    platform::UserDefaults store { dir.path() + "/defaults" };
    MemorySecretStore secrets;
    UserSettings settings { store, secrets };
    FakeAudioDeviceBackend backend;
    FakeAudioCaptureFactory captures;
    // A fixed clock: saved file names and log stamps follow it, and advance() is what drives the
    // level timer and the silence wait in these tests.
    FakeClock clock { QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2), Qt::UTC) };
    FakePermissionsBackend permissions;
    Permissions permissionChecks { permissions };
    // Both are made in the constructor only after the backend is filled; recorder is declared
    // after devices, so it is destroyed first while the service it refers to still exists.
    std::unique_ptr<AudioDeviceService> devices;
    std::unique_ptr<AudioRecorder> recorder;

    Rig()
    {
        // A monitor at index 0 and the microphone at index 1; removing the last entry leaves only
        // the monitor, which the no-devices row expects to count as no microphone at all.
        backend.sourceList
            = { FakeAudioDeviceBackend::source("speaker.monitor", "Monitor", 0, true),
                  FakeAudioDeviceBackend::source("mic", "Microphone", 1) };
        backend.defaultName = QStringLiteral("mic");
        devices = std::make_unique<AudioDeviceService>(backend);
        // The recorder keeps references to every fake passed here, so each of them must outlive
        // it, which the member order above ensures.
        recorder = std::make_unique<AudioRecorder>(*devices, backend, captures, settings,
            permissionChecks, clock, dir.path() + "/Recordings");
    }
    // Runs the start coroutine to completion on the event loop; nullopt means recording began,
    // otherwise the error says why it did not.
    std::optional<TranscriptionError> start() { return QCoro::waitFor(recorder->startRecording()); }
    // The most recently created fake capture, dereferenced without a check: only valid after a
    // start has made one and while it has not been destroyed.
    FakeAudioCapture& capture() { return *captures.last; }
    void feed(qsizetype count, float value = 0.1f)
    {
        // Splits count into chunks of at most 4096 equal samples, as a capture would deliver them;
        // 10000 becomes 4096, 4096 and 1808, and a count of zero delivers nothing.
        while (count > 0) {
            const qsizetype chunk = std::min<qsizetype>(count, 4096);
            capture().deliver(QList<float>(chunk, value));
            count -= chunk;
        }
    }
};

QStringList audioLogLines()
{
    // The log lives under the per-user state folder that initTestCase redirects; an unopenable
    // file gives an empty list, and skipping empty parts makes last() the latest entry.
    QFile file(platform::debugFilePath(platform::DebugFile::audio));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

quint32 le32(const QByteArray& bytes, qsizetype at)
{
    quint32 value;
    // memcpy reads the four bytes without needing alignment; the caller must leave at least four
    // bytes after at.
    std::memcpy(&value, bytes.constData() + at, 4);
    return value;
}

quint16 le16(const QByteArray& bytes, qsizetype at)
{
    quint16 value;
    // Same as le32 for a two-byte field.
    std::memcpy(&value, bytes.constData() + at, 2);
    return value;
}

// Selects which fake startFailures breaks before its start; one value per data row.
enum class Failure {
    microphoneDenied,
    microphoneRestricted,
    noDevices,
    soundServerDown,
    probeSilent,
    engineNotCreated,
    inputRateZero,
    targetFormat,
    converter,
    startRefused,
};

} // namespace

// Registering these types lets QTest data columns and QFETCH carry them.
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(platform::AudioCapture::Failure)
Q_DECLARE_METATYPE(AudioRecorder::InputLoss)

class TestAudioRecorder : public QObject
{
    Q_OBJECT
    QTemporaryDir m_state;

private slots:
    // Runs once before all tests, so the log file persists across tests; that is why log checks
    // look only at the last line or delete the file first.
    void initTestCase()
    {
        // The audio log goes to the per-user state folder; keep the real one untouched.
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
    }

    // Expected values trace an RMS in dB: 0.1 gives 20·log10(0.1) = -20, 0.01 gives -40, and
    // {0,0,0,1} has RMS sqrt(1/4) = 0.5, giving -6.0206. All-zero input and an empty chunk give
    // two distinct floors, -200 and -160.
    void level_data()
    {
        QTest::addColumn<QList<float>>("samples");
        QTest::addColumn<float>("expected");
        QTest::newRow("digital silence") << QList<float>(4096, 0.0f) << -200.0f;
        QTest::newRow("empty chunk") << QList<float>() << -160.0f;
        QTest::newRow("full-scale square") << QList<float>({ 1, -1, 1, -1 }) << 0.0f;
        QTest::newRow("-40 dB exactly") << QList<float>(100, 0.01f) << -40.0f;
        QTest::newRow("only one loud sample") << QList<float>({ 0, 0, 0, 1.0f }) << -6.0206f;
    }
    void level()
    {
        QFETCH(QList<float>, samples);
        QFETCH(float, expected);
        // QCOMPARE on floats is fuzzy, so -6.0206 only needs to match closely.
        QCOMPARE(AudioRecorder::level(samples.constData(), samples.size()), expected);
    }

    void recordsWhatTheCaptureDelivers()
    {
        Rig rig;
        QSignalSpy recording(rig.recorder.get(), &AudioRecorder::isRecordingChanged);
        QCOMPARE(rig.start(), std::nullopt);
        QVERIFY(rig.recorder->isRecording());
        // Exactly one change notice for the start.
        QCOMPARE(recording.count(), 1);
        // The fake clock has not moved, so the start time is its current time.
        QCOMPARE(rig.recorder->recordingStartTime(), rig.clock.now());
        QVERIFY(rig.capture().started);

        QList<float> expected;
        // Three chunks of a rising ramp, so any reordering, loss or change of samples shows in the
        // comparison below.
        for (int chunk = 0; chunk < 3; ++chunk) {
            QList<float> samples;
            for (int i = 0; i < 4096; ++i)
                samples.append(float(chunk * 4096 + i) / 20000.0f);
            rig.capture().deliver(samples);
            expected.append(samples);
        }
        // 3 × 4096 = 12288 samples at 16000 Hz is 0.768 s; duration comes from the sample count,
        // since the clock never advanced.
        QCOMPARE(rig.recorder->recordingDuration(), 12288 / 16000.0);

        const auto samples = rig.recorder->stopRecording();
        QVERIFY(samples);
        QCOMPARE(*samples, expected);
        QVERIFY(!rig.recorder->isRecording());
        // QTRY runs the event loop because the capture may be destroyed after stopRecording
        // returns rather than inside it.
        QTRY_VERIFY(!rig.captures.last); // the capture is gone
        // The published values stay until the next start.
        QCOMPARE(rig.recorder->recordingDuration(), 12288 / 16000.0);
        // A second stop, with nothing recording, returns nullopt.
        QCOMPARE(rig.recorder->stopRecording(), std::nullopt);
    }

    void minimumDuration_data()
    {
        // With the default minimum of 0.5 s at 16000 Hz the threshold is 8000 samples: 7999 is
        // dropped, 8000 is kept whole, and an empty recording is dropped.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("kept");
        QTest::newRow("7,999 samples") << 7999 << false;
        QTest::newRow("8,000 samples") << 8000 << true;
        QTest::newRow("nothing") << 0 << false;
    }
    void minimumDuration()
    {
        QFETCH(int, count);
        QFETCH(bool, kept);
        Rig rig;
        QCOMPARE(rig.settings.minRecordingDuration(), 0.5);
        QCOMPARE(rig.start(), std::nullopt);
        rig.feed(count);
        const auto samples = rig.recorder->stopRecording();
        // A recording that is too short comes back as nullopt, not as an empty list.
        QCOMPARE(bool(samples), kept);
        if (samples) QCOMPARE(samples->size(), count);
    }

    void startFailures_data()
    {
        // Each row gives the error detail, the issue's title and description (an empty title means
        // no issue), whether a fix is offered, whether it opens microphone settings, and whether
        // the log names it as a pre-flight failure.
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title"); // empty: no issue
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("canAutoFix");
        QTest::addColumn<bool>("opensMicrophoneSettings");
        QTest::addColumn<bool>("preflight");

        // The denied and restricted rows share one message, title and description.
        const QString permission
            = "Microphone Permission Denied: Open the desktop's sound settings "
              "and make sure the microphone is present and not muted.";
        QTest::newRow("microphone denied")
            << Failure::microphoneDenied << permission << "Microphone Permission Denied"
            << "Quillmar cannot access your microphone." << true << true << true;
        QTest::newRow("microphone restricted")
            << Failure::microphoneRestricted << permission << "Microphone Permission Denied"
            << "Quillmar cannot access your microphone." << true << true << true;
        // Removing the microphone leaves only the monitor source, which counts as no input device.
        QTest::newRow("no devices")
            << Failure::noDevices
            << "No Microphones Found: Connect a microphone or check that your built-in microphone "
               "is working in the desktop's sound settings."
            << "No Microphones Found"
            << "No audio input devices are available." << false << false << true;
        // The list is empty because nothing answers: the user is sent to the sound server,
        // not to look for a microphone.
        QTest::newRow("sound server down")
            << Failure::soundServerDown
            << "Sound Server Not Running: Start the sound server (PulseAudio or PipeWire), then "
               "try again."
            << "Sound Server Not Running"
            << "The sound server (PulseAudio or PipeWire) cannot be reached: Connection refused."
            << false << false << true;
        // The probe, creation 1, reports a sample rate of 0; this is caught as a pre-flight
        // failure and offers to open microphone settings.
        QTest::newRow("engine test reads rate 0")
            << Failure::probeSilent
            << "Audio System Not Responding: Check the microphone in the desktop's sound settings. "
               "If it is there, try restarting this computer."
            << "Audio System Not Responding"
            << "The audio system returned invalid data." << true << true << true;
        // failAt = 2 makes creating the real capture fail; unlike the probe rows this is not a
        // pre-flight failure, and no fix is offered.
        QTest::newRow("engine cannot be created")
            << Failure::engineNotCreated << "Failed to create audio engine. Try restarting the app."
            << "Audio Engine Failure"
            << "Failed to initialize the audio system." << false << false << false;
        // The same zero rate as the probe row but on the real capture, creation 2: a different
        // message and title, though it still opens microphone settings.
        QTest::newRow("input rate 0")
            << Failure::inputRateZero
            << "No audio input detected. Please check: 1) Microphone permissions are granted 2) A "
               "microphone is connected 3) No other app is blocking the microphone"
            << "No Audio Input"
            << "Cannot access microphone (sample rate is 0)." << true << true << false;
        // Format and converter failures fail the start but publish no issue, so the title and
        // description columns are empty.
        QTest::newRow("target format")
            << Failure::targetFormat << "Failed to create target audio format"
            << ""
            << "" << false << false << false;
        QTest::newRow("converter") << Failure::converter << "Failed to create audio converter"
                                   << ""
                                   << "" << false << false << false;
        // The capture's own error text goes into both the detail and the description.
        QTest::newRow("start refused")
            << Failure::startRefused
            << "Failed to start audio capture: Device busy. Make sure no other app is exclusively "
               "using the microphone."
            << "Audio Engine Start Failed"
            << "Could not start audio capture: Device busy" << false << false << false;
    }
    void startFailures()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(bool, canAutoFix);
        QFETCH(bool, opensMicrophoneSettings);
        QFETCH(bool, preflight);

        Rig rig;
        // Each case changes exactly one fake before the start; the two permission cases differ
        // only in the authorization value.
        switch (failure) {
        case Failure::microphoneDenied:
            rig.permissions.authorization = 2;
            break;
        case Failure::microphoneRestricted:
            rig.permissions.authorization = 1;
            break;
        case Failure::noDevices:
            rig.backend.sourceList.removeLast();
            break;
        case Failure::soundServerDown:
            rig.backend.connected = false;
            rig.backend.error = QStringLiteral("Connection refused");
            break;
        case Failure::probeSilent:
            // n counts the captures this rig has made; on this first start 1 is the probe, so only
            // it reports rate 0.
            rig.captures.configure = [](FakeAudioCapture& c, int n) {
                if (n == 1) c.format.sampleRate = 0;
            };
            break;
        case Failure::engineNotCreated:
            rig.captures.failAt = 2;
            break;
        case Failure::inputRateZero:
            rig.captures.configure = [](FakeAudioCapture& c, int n) {
                if (n == 2) c.format.sampleRate = 0;
            };
            break;
        case Failure::targetFormat:
            rig.captures.configure = [](FakeAudioCapture& c, int) {
                c.prepareResult = platform::AudioCapture::PrepareResult::targetFormatFailed;
            };
            break;
        case Failure::converter:
            rig.captures.configure = [](FakeAudioCapture& c, int) {
                c.prepareResult = platform::AudioCapture::PrepareResult::converterFailed;
            };
            break;
        case Failure::startRefused:
            rig.captures.configure = [](FakeAudioCapture& c, int) { c.startError = "Device busy"; };
            break;
        }
        // A failed start leaves no level timer behind.
        int levelUpdates = 0;
        // Any call here would mean a level timer survived the failed start; the 200 ms advance
        // below gives such a timer several ticks.
        rig.recorder->onAudioLevelUpdate = [&](float) { ++levelUpdates; };

        const auto error = rig.start();
        QVERIFY(error);
        QCOMPARE(error->kind(), TranscriptionError::Kind::audioCaptureFailed);
        QCOMPARE(error->detail(), message);
        QVERIFY(!rig.recorder->isRecording());
        rig.clock.advance(200ms);
        QCOMPARE(levelUpdates, 0);
        // If a capture was made, it must not be left running.
        if (rig.captures.last) QVERIFY(!rig.captures.last->isRunning());

        const auto issue = rig.recorder->lastDiagnosticIssue();
        // An absent issue compares as an empty title, which matches the rows that expect none.
        QCOMPARE(issue ? issue->title() : QString(), title);
        if (issue) {
            QCOMPARE(issue->severity(), Issue::Severity::critical);
            QCOMPARE(issue->description(), description);
            // Pre-flight messages end with the issue's remediation; later failures word the two
            // separately, so this check is waived for them.
            QVERIFY(message.endsWith(issue->remediation()) || !preflight);
            QCOMPARE(issue->canAutoFix(), canAutoFix);
            QCOMPARE(issue->fixAction() == Issue::FixAction::openMicrophoneSettings,
                opensMicrophoneSettings);
            // A fix is offered exactly when a fix action is set.
            QCOMPARE(issue->fixAction().has_value(), canAutoFix);
        }
        // Every start appends to the shared log; only pre-flight rows end it with the failure line
        // and their title, so the other rows must have logged something else last.
        QCOMPARE(audioLogLines().last().endsWith("] Pre-flight check failed: " + title), preflight);
    }

    void remediationsOfStartFailures()
    {
        // Three failing starts on one rig show that, for failures past the pre-flight, the
        // remediation is its own text and not the tail of the message checked in startFailures.
        Rig rig;
        rig.captures.failAt = 2;
        rig.start();
        QCOMPARE(rig.recorder->lastDiagnosticIssue()->remediation(),
            QString("Try restarting Quillmar or this computer."));
        // failAt = 0 lets creation succeed again, so this start fails on the zero rate instead.
        rig.captures.failAt = 0;
        // Clearing the list restarts the numbering, so n == 2 again picks this start's real
        // capture.
        rig.captures.createdFor.clear();
        rig.captures.configure = [](FakeAudioCapture& c, int n) {
            if (n == 2) c.format.sampleRate = 0;
        };
        rig.start();
        QCOMPARE(rig.recorder->lastDiagnosticIssue()->remediation(),
            QString("Check the microphone in the desktop's sound settings."));
        rig.captures.createdFor.clear();
        rig.captures.configure = [](FakeAudioCapture& c, int) { c.startError = "busy"; };
        rig.start();
        QCOMPARE(rig.recorder->lastDiagnosticIssue()->remediation(),
            QString("Close other apps using the microphone and try again."));
    }

    void undecidedMicrophonePassesThePreflight()
    {
        Rig rig;
        // With authorization 0 the start neither fails nor shows a permission dialog, as the
        // fake's dialogsShown count proves.
        rig.permissions.authorization = 0;
        QCOMPARE(rig.start(), std::nullopt);
        QCOMPARE(rig.permissions.dialogsShown.load(), 0);
    }

    // A start clears the last issue first: a later failure without an issue leaves none.
    void eachStartClearsTheLastIssue()
    {
        Rig rig;
        rig.permissions.authorization = 2;
        rig.start();
        QVERIFY(rig.recorder->lastDiagnosticIssue());
        // Each issue gets a new id, so a repeated identical failure still counts as a new issue.
        const QUuid first = rig.recorder->lastDiagnosticIssue()->id();
        rig.start();
        QVERIFY(rig.recorder->lastDiagnosticIssue()->id() != first);

        // With this value the start gets past the permission check to the converter failure.
        rig.permissions.authorization = 3;
        rig.captures.configure = [](FakeAudioCapture& c, int) {
            c.prepareResult = platform::AudioCapture::PrepareResult::converterFailed;
        };
        QSignalSpy issueSpy(rig.recorder.get(), &AudioRecorder::lastDiagnosticIssueChanged);
        QVERIFY(rig.start());
        QVERIFY(!rig.recorder->lastDiagnosticIssue());
        // One change only: the clearing at the start, since the converter failure adds no issue of
        // its own.
        QCOMPARE(issueSpy.count(), 1);

        rig.captures.configure = nullptr;
        // Without configure the capture succeeds, and a successful start also leaves no issue.
        QCOMPARE(rig.start(), std::nullopt);
        QVERIFY(!rig.recorder->lastDiagnosticIssue());
    }

    // The busy recorder refuses, so the owner never takes the running capture for a new one.
    void aStartWhileRecordingChangesNothing()
    {
        Rig rig;
        rig.start();
        rig.feed(8192);
        // Captures made so far; the refused start must add none.
        const int made = int(rig.captures.createdFor.size());
        const auto refused = rig.start();
        QVERIFY(refused);
        QCOMPARE(refused->errorDescription(), QString("Audio capture failed: Already recording"));
        QCOMPARE(rig.captures.createdFor.size(), made);
        // 8192 / 16000 = 0.512 s, unchanged by the refusal.
        QCOMPARE(rig.recorder->recordingDuration(), 8192 / 16000.0);
        QVERIFY(audioLogLines().last().endsWith("] Already recording, ignoring start request"));
        // The running recording keeps all its samples.
        QCOMPARE(rig.recorder->stopRecording()->size(), 8192);
    }

    // A stop that arrives while a start is still waiting cancels the start: the microphone is
    // never left open behind the owner's back.
    void aStopDuringTheStartCancelsIt()
    {
        Rig rig;
        QSemaphore statusRead;
        // The fake permissions backend waits on this semaphore when asked for the status, so the
        // start stays suspended until release().
        rig.permissions.statusGate = &statusRead;
        // Not awaited: the task is kept so that a stop can arrive while it waits.
        auto early = rig.recorder->startRecording();
        // Nothing was recorded, so the stop returns nullopt, and it marks the pending start
        // cancelled.
        QCOMPARE(rig.recorder->stopRecording(), std::nullopt);
        statusRead.release();
        auto error = QCoro::waitFor(std::move(early));
        // Cleared so that later starts read the status without waiting.
        rig.permissions.statusGate = nullptr;
        QVERIFY(error);
        QCOMPARE(error->kind(), TranscriptionError::Kind::cancelled);
        QCOMPARE(rig.captures.createdFor.size(), 1); // the probe only

        // Creation 2 is this start's probe and 3 its real capture, whose start is held until
        // release().
        rig.captures.configure = [](FakeAudioCapture& c, int n) { c.holdStart = n == 3; };
        auto late = rig.recorder->startRecording();
        // QTRY runs the event loop until the start is waiting on the held capture.
        QTRY_COMPARE(rig.captures.createdFor.size(), 3);
        // A second start meanwhile is refused: the first one is still on its way.
        QVERIFY(QCoro::waitFor(rig.recorder->startRecording()));
        QCOMPARE(rig.recorder->stopRecording(), std::nullopt);
        // A QPointer becomes null when the capture is destroyed, which the QTRY below waits for.
        QPointer<FakeAudioCapture> held = rig.captures.last;
        held->release();
        error = QCoro::waitFor(std::move(late));
        QVERIFY(error);
        QCOMPARE(error->kind(), TranscriptionError::Kind::cancelled);
        QVERIFY(!rig.recorder->isRecording());
        QTRY_VERIFY(!held);

        rig.captures.configure = nullptr;
        // After both cancellations the recorder records normally again.
        QCOMPARE(rig.start(), std::nullopt);
        QVERIFY(rig.recorder->isRecording());
    }

    // A start that a stop abandoned while it waited gives way to the next start, which
    // records; the abandoned one closes its own capture and adds nothing.
    void aStartAfterAnAbandonedStartRecords()
    {
        Rig rig;
        // The first start's real capture is held, so that start stays waiting.
        rig.captures.configure = [](FakeAudioCapture& c, int n) { c.holdStart = n == 2; };
        auto abandoned = rig.recorder->startRecording();
        QTRY_COMPARE(rig.captures.createdFor.size(), 2);
        QPointer<FakeAudioCapture> held = rig.captures.last;
        // This stop abandons the waiting start.
        QCOMPARE(rig.recorder->stopRecording(), std::nullopt);

        // The new start does not wait for the abandoned one; its captures come after the held one,
        // so capture() is now the new one.
        QCOMPARE(rig.start(), std::nullopt);
        QVERIFY(rig.recorder->isRecording());
        QVERIFY(rig.capture().isRunning());
        held->deliver(QList<float>(4096, 0.9f)); // the old capture is not heard
        held->release();
        // Releasing the held capture lets the abandoned task finish, as cancelled.
        const auto error = QCoro::waitFor(std::move(abandoned));
        QVERIFY(error);
        QCOMPARE(error->kind(), TranscriptionError::Kind::cancelled);
        QTRY_VERIFY(!held);
        // The abandoned start, finishing late, leaves the new recording running.
        QVERIFY(rig.recorder->isRecording());

        rig.feed(16000);
        const auto samples = rig.recorder->stopRecording();
        QVERIFY(samples);
        // Exactly one second of the new capture's samples, none of them the old capture's 0.9.
        QCOMPARE(samples->size(), 16000);
        QVERIFY(!samples->contains(0.9f));
    }

    // The recorded input goes away: capture stops at once, nothing more joins the recording,
    // the owner hears of it once, and what came before is the recording. Other changes of
    // the device list leave the recording alone.
    void theLostInputEndsCapture()
    {
        Rig rig;
        int lost = 0;
        // Counts loss notices; the kind and recording number are checked elsewhere.
        rig.recorder->onInputLost = [&lost](AudioRecorder::InputLoss, quint64) { ++lost; };
        QCOMPARE(rig.start(), std::nullopt);
        rig.feed(16000);
        // Adding another device and announcing the new list leaves the capture running.
        rig.backend.sourceList.append(FakeAudioDeviceBackend::source("usb", "USB Microphone", 2));
        rig.backend.announce();
        QVERIFY(!rig.capture().stopped);

        // Removing the recorded input stops the capture while the announcement is being handled.
        rig.backend.sourceList.removeIf([](const auto& s) { return s.name == "mic"; });
        rig.backend.announce();
        QVERIFY(rig.capture().stopped);
        rig.feed(8000, 0.9f); // what the server would move the stream to
        // A further announcement without the input must not repeat the notice.
        rig.backend.announce();
        // The notice arrives through the event loop, hence QTRY; the short wait then shows that no
        // second notice follows.
        QTRY_COMPARE(lost, 1);
        QTest::qWait(10);
        QCOMPARE(lost, 1);
        const auto samples = rig.recorder->stopRecording();
        QVERIFY(samples);
        QCOMPARE(samples->size(), 16000);
        QVERIFY(!samples->contains(0.9f));
    }

    // A start that failed gets advice that fits its cause: other apps only when the input
    // itself refused; a server that is not there is named as such.
    void startFailureAdviceFitsTheCause_data()
    {
        using Cause = platform::AudioCapture::Failure;
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        // other is the only cause whose remediation differs from the tail of the message.
        QTest::newRow("the input refused") << Cause::other
                                           << "Failed to start audio capture: it failed. Make "
                                              "sure no other app is exclusively using the "
                                              "microphone."
                                           << "Audio Engine Start Failed";
        // An unreachable server reads like the pre-flight sound-server failure, even though the
        // error came from the capture's start.
        QTest::newRow("no sound server")
            << Cause::serverUnreachable
            << "Sound Server Not Running: Start the sound server (PulseAudio or PipeWire), then "
               "try again."
            << "Sound Server Not Running";
        QTest::newRow("a stalled server")
            << Cause::serverNotAnswering
            << "Failed to start audio capture: it failed. Restart the sound server (PulseAudio "
               "or PipeWire), then try again."
            << "Audio Engine Start Failed";
        // The server's own words for it ("No such entity") told the user nothing.
        QTest::newRow("the input went away")
            << Cause::sourceGone
            << "Failed to start audio capture: the microphone was not found. Check that the "
               "microphone is connected, then try again."
            << "Audio Engine Start Failed";
    }
    void startFailureAdviceFitsTheCause()
    {
        QFETCH(platform::AudioCapture::Failure, cause);
        QFETCH(QString, message);
        QFETCH(QString, title);
        Rig rig;
        // configure applies to every capture this rig makes, each failing its start with the same
        // text and cause.
        rig.captures.configure = [cause](FakeAudioCapture& c, int) {
            c.startError = "it failed";
            c.failureCause = cause;
        };
        const auto error = rig.start();
        QVERIFY(error);
        QCOMPARE(error->detail(), message);
        QCOMPARE(rig.recorder->lastDiagnosticIssue()->title(), title);
        // The input's refusal keeps its two texts; every other cause says one thing.
        const QString remediation = rig.recorder->lastDiagnosticIssue()->remediation();
        // For other the remediation is fixed text; for every other cause the message ends with it.
        QVERIFY(cause == platform::AudioCapture::Failure::other
                ? remediation == "Close other apps using the microphone and try again."
                : message.endsWith(remediation));
    }

    // The capture ends by itself mid-recording (its input or the server went away): the
    // owner hears why, once, and what came before is the recording.
    void aCaptureThatEndsByItselfEndsTheRecording_data()
    {
        QTest::addColumn<platform::AudioCapture::Failure>("cause");
        QTest::addColumn<AudioRecorder::InputLoss>("loss");
        QTest::newRow("input unplugged")
            << platform::AudioCapture::Failure::sourceGone << AudioRecorder::InputLoss::microphone;
        QTest::newRow("server gone")
            << platform::AudioCapture::Failure::serverGone << AudioRecorder::InputLoss::soundServer;
    }
    void aCaptureThatEndsByItselfEndsTheRecording()
    {
        QFETCH(platform::AudioCapture::Failure, cause);
        QFETCH(AudioRecorder::InputLoss, loss);
        Rig rig;
        QList<AudioRecorder::InputLoss> losses;
        QList<quint64> recordings;
        // Both the kind of loss and the recording number it names are collected.
        rig.recorder->onInputLost = [&](AudioRecorder::InputLoss l, quint64 recording) {
            losses.append(l);
            recordings.append(recording);
        };
        QCOMPARE(rig.start(), std::nullopt);
        // Kept to show that the notice names this recording.
        const quint64 recording = rig.recorder->recordingNumber();
        rig.feed(16000);
        // Emitted on the fake, as the capture would do on its own; the recorder stops the capture
        // in response.
        emit rig.capture().interrupted(cause);
        QVERIFY(rig.capture().stopped);
        // Samples the fake still delivers after the stop are ignored, and a second interruption
        // adds no notice.
        rig.feed(8000, 0.9f);
        emit rig.capture().interrupted(cause);
        QTRY_COMPARE(losses, QList { loss });
        // Named by the recording that lost it: the owner may have started another by now.
        QCOMPARE(recordings, QList { recording });
        const auto samples = rig.recorder->stopRecording();
        QVERIFY(samples);
        QCOMPARE(samples->size(), 16000);
        QVERIFY(!samples->contains(0.9f));
    }

    // The input goes away while the capture starts, when no recording is there to stop: it is
    // noticed as the start ends.
    void anInputGoneDuringTheStartIsNoticedWhenItEnds()
    {
        Rig rig;
        int lost = 0;
        rig.recorder->onInputLost = [&lost](AudioRecorder::InputLoss, quint64) { ++lost; };
        // The real capture's start is held, so the input can disappear while it waits.
        rig.captures.configure = [](FakeAudioCapture& c, int n) { c.holdStart = n == 2; };
        auto starting = rig.recorder->startRecording();
        QTRY_COMPARE(rig.captures.createdFor.size(), 2);
        rig.backend.sourceList.removeIf([](const auto& s) { return s.name == "mic"; });
        // The announcement arrives while no recording exists yet to stop.
        rig.backend.announce();
        rig.capture().release();
        // The start still succeeds; the loss is handled as it ends, stopping the capture and
        // notifying once.
        QCOMPARE(QCoro::waitFor(std::move(starting)), std::nullopt);
        QVERIFY(rig.capture().stopped);
        QTRY_COMPARE(lost, 1);
    }

    void levelsPerChunk()
    {
        Rig rig;
        QSignalSpy durationSpy(rig.recorder.get(), &AudioRecorder::recordingDurationChanged);
        rig.start();
        // No sound yet: the floor, not 0 dBFS (full scale drew full bars).
        QCOMPARE(rig.recorder->currentLevel(), AudioRecorder::kNoSoundLevel);
        // Peak reads 0.0 before any chunk and is reset to it on each start.
        QCOMPARE(rig.recorder->peakLevel(), 0.0f);

        rig.feed(4096, 0.1f); // -20 dB
        QCOMPARE(rig.recorder->currentLevel(), -20.0f);
        // The first chunk replaces that 0.0 even though -20 is quieter.
        QCOMPARE(rig.recorder->peakLevel(), -20.0f);
        rig.feed(4096, 0.0f);
        // Digital silence drops the current level to -200 while the peak holds -20.
        QCOMPARE(rig.recorder->currentLevel(), -200.0f);
        QCOMPARE(rig.recorder->peakLevel(), -20.0f);

        const double before = rig.recorder->recordingDuration();
        // An empty chunk sets the current level to -160 and adds no duration.
        rig.capture().deliver({});
        QCOMPARE(rig.recorder->currentLevel(), -160.0f);
        QCOMPARE(rig.recorder->recordingDuration(), before);
        rig.feed(4096, 1.0f);
        QCOMPARE(rig.recorder->peakLevel(), 0.0f);
        rig.feed(4096, 0.01f);
        // A quieter chunk after full scale leaves the peak at 0.
        QCOMPARE(rig.recorder->peakLevel(), 0.0f);
        // Four non-empty chunks: 4 × 4096 = 16384 samples, 1.024 s; the empty one added nothing.
        QCOMPARE(durationSpy.last().first().toDouble(), 4 * 4096 / 16000.0);

        // The next start begins afresh.
        rig.recorder->stopRecording();
        rig.start();
        // No sound yet: the floor, not 0 dBFS (full scale drew full bars).
        QCOMPARE(rig.recorder->currentLevel(), AudioRecorder::kNoSoundLevel);
        QCOMPARE(rig.recorder->peakLevel(), 0.0f);
        // The duration is reset by the new start as well.
        QCOMPARE(rig.recorder->recordingDuration(), 0.0);
        rig.feed(4096, 0.001f);
        // 0.001 is -60 dB; the reset peak takes it instead of keeping the earlier 0.
        QCOMPARE(rig.recorder->peakLevel(), -60.0f);
    }

    // Chunk by chunk, with the clock moving between them: (level of the chunk, seconds after the
    // previous chunk) -> whether the chunk leaves the recorder silent, and the calls so far.
    void silenceDetection_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<QList<int>>("gapsMs");
        QTest::addColumn<QList<bool>>("silent");
        QTest::addColumn<QList<int>>("calls");

        // Chunks are 0.001, -60 dB; the gaps add up to 0, 1000, 1999, 2000 and 2250 ms. A 2000 ms
        // quiet run makes the recorder silent, and every further quiet chunk while silent calls
        // again.
        QTest::newRow("two quiet seconds, then every quiet chunk")
            << true << QList<float>({ 0.001f, 0.001f, 0.001f, 0.001f, 0.001f })
            << QList<int>({ 0, 1000, 999, 1, 250 })
            << QList<bool>({ false, false, false, true, true }) << QList<int>({ 0, 0, 0, 1, 2 });
        // The 0.01 chunk is exactly -40 dB and counts as loud. The wait restarts at the next quiet
        // chunk, at 1700 ms, so 3600 ms (1900 ms later) is not silent but 3700 ms is.
        QTest::newRow("exactly -40 dB is loud and restarts the wait")
            << true << QList<float>({ 0.001f, 0.001f, 0.01f, 0.001f, 0.001f, 0.001f })
            << QList<int>({ 0, 1500, 100, 100, 1900, 100 })
            << QList<bool>({ false, false, false, false, false, true })
            << QList<int>({ 0, 0, 0, 0, 0, 1 });
        // Silent at 2000 ms; the loud chunk ends the silence, and the quiet chunk 3000 ms later
        // only starts a new wait.
        QTest::newRow("a loud chunk ends the silence")
            << true << QList<float>({ 0.001f, 0.001f, 0.5f, 0.001f })
            << QList<int>({ 0, 2000, 100, 3000 }) << QList<bool>({ false, true, false, false })
            << QList<int>({ 0, 1, 1, 1 });
        // With detection off, even 6 s of digital silence is never reported.
        QTest::newRow("switched off")
            << false << QList<float>({ 0.0f, 0.0f, 0.0f }) << QList<int>({ 0, 3000, 3000 })
            << QList<bool>({ false, false, false }) << QList<int>({ 0, 0, 0 });
    }
    void silenceDetection()
    {
        QFETCH(bool, enabled);
        QFETCH(QList<float>, values);
        QFETCH(QList<int>, gapsMs);
        QFETCH(QList<bool>, silent);
        QFETCH(QList<int>, calls);

        Rig rig;
        rig.settings.setSilenceDetection(enabled);
        int detected = 0;
        QList<quint64> detectedFor;
        rig.recorder->onSilenceDetected = [&](quint64 recording) {
            ++detected;
            detectedFor.append(recording);
        };
        rig.start();
        for (qsizetype i = 0; i < values.size(); ++i) {
            // The clock moves before each chunk, so a first gap of 0 puts the first chunk at the
            // start time.
            rig.clock.advance(std::chrono::milliseconds(gapsMs[i]));
            rig.capture().deliver(QList<float>(1024, values[i]));
            QVERIFY2(rig.recorder->isSilent() == silent[i], qPrintable(QString::number(i)));
            QVERIFY2(detected == calls[i], qPrintable(QString::number(i)));
        }
        // Each notice names the recording that fell silent.
        for (const quint64 recording : detectedFor)
            QCOMPARE(recording, rig.recorder->recordingNumber());
    }

    void levelTimerReportsWhileRecording()
    {
        Rig rig;
        QList<float> reported;
        rig.recorder->onAudioLevelUpdate = [&](float level) { reported.append(level); };
        rig.start();
        rig.feed(4096, 0.1f);
        // 50 ms yields one report of the current -20 dB level.
        rig.clock.advance(50ms);
        QCOMPARE(reported, QList<float>({ -20.0f }));
        rig.clock.advance(200ms);
        // 200 ms more yields four more, one every 50 ms.
        QCOMPARE(reported.size(), 5);
        rig.recorder->stopRecording();
        // Stopping ends the timer: no reports over the next 500 ms.
        rig.clock.advance(500ms);
        QCOMPARE(reported.size(), 5);
    }

    // Reaching the maximum duration ends capture and tells the owner once; the recording's
    // samples wait for the owner's stop.
    void maximumDurationStopsCapture()
    {
        Rig rig;
        // A 1.0 s limit is 16000 samples at this rate.
        rig.settings.setMaxRecordingDuration(1.0);
        int reached = 0;
        quint64 reachedFor = 0;
        rig.recorder->onMaxDurationReached = [&](quint64 recording) {
            ++reached;
            reachedFor = recording;
        };
        rig.start();
        // 12288 samples, 0.768 s: under the limit.
        rig.feed(3 * 4096);
        // Lets queued calls run, to show that no notice was pending.
        QTest::qWait(0);
        QCOMPARE(reached, 0);
        QVERIFY(!rig.capture().stopped);

        rig.feed(4096); // 1.024 s
        // Capture stops while the chunk is handled; the owner's notice comes later, through the
        // event loop.
        QVERIFY(rig.capture().stopped);
        QTRY_COMPARE(reached, 1);
        QCOMPARE(reachedFor, rig.recorder->recordingNumber());
        rig.capture().stopped = false; // a chunk already on its way still arrives
        rig.feed(4096);
        QTest::qWait(0);
        QCOMPARE(reached, 1);
        QVERIFY(rig.recorder->isRecording());
        // The late chunk was dropped: the recording holds the 4 × 4096 samples up to the limit,
        // and isRecording stays true until the owner stops.
        QCOMPARE(rig.recorder->stopRecording()->size(), 4 * 4096);
    }

    void inputDeviceChoice_data()
    {
        QTest::addColumn<QStringList>("sources"); // "~" a monitor, "*" the default
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("serverAccepts");
        QTest::addColumn<QString>("madeDefault");
        QTest::addColumn<QString>("recorded");

        // Default mic, chosen usb: usb is made the default and recorded from.
        QTest::newRow("the chosen device becomes the default")
            << QStringList({ "mic*", "usb" }) << "usb" << true << "usb"
            << "usb";
        // A choice stored as 'usb:input' resolves to the plain 'usb' source for both steps.
        QTest::newRow("a stored ':input' suffix is ignored")
            << QStringList({ "usb", "usb:input", "mic*" }) << "usb:input" << true << "usb"
            << "usb";
        // When the plain 'usb' is a monitor, the suffixed source itself is used.
        QTest::newRow("a monitor is passed over")
            << QStringList({ "~usb", "usb:input", "mic*" }) << "usb:input" << true << "usb:input"
            << "usb:input";
        // Even when the server refuses the new default, the capture is made for the chosen source.
        QTest::newRow("a refused default still records the choice")
            << QStringList({ "mic*", "usb" }) << "usb" << false << "usb"
            << "usb";
    }
    void inputDeviceChoice()
    {
        QFETCH(QStringList, sources);
        QFETCH(QString, choice);
        QFETCH(bool, serverAccepts);
        QFETCH(QString, madeDefault);
        QFETCH(QString, recorded);

        Rig rig;
        rig.backend.sourceList.clear();
        // Source indices start at 10 and rise in list order.
        quint32 index = 10;
        for (QString name : sources) {
            const bool monitor = name.startsWith(u'~');
            if (monitor) name.remove(0, 1);
            if (name.endsWith(u'*')) {
                name.chop(1);
                rig.backend.defaultName = name;
            }
            rig.backend.sourceList.append(
                FakeAudioDeviceBackend::source(name, name, index++, monitor));
        }
        rig.backend.setDefaultSucceeds = serverAccepts;
        // The service rereads the rebuilt list before the choice is applied.
        rig.devices->refreshDevices();
        rig.devices->selectDevice(choice);

        QCOMPARE(rig.start(), std::nullopt);
        // Exactly one set-default call, with the resolved name.
        QCOMPARE(rig.backend.setDefaultCalls, QStringList({ madeDefault }));
        QCOMPARE(rig.captures.createdFor.last(), recorded);
    }

    void savesTheSamplesAsFloatWav()
    {
        Rig rig;
        // Out-of-range and tiny values are included; the memcmp below needs them written bit for
        // bit, without clamping.
        const QList<float> samples({ 0.0f, 0.5f, -1.0f, 1.0f, 1e-7f, -0.25f, 3.0f });
        const auto url = rig.recorder->saveAudioFile(samples);
        QVERIFY(url);
        // The name is the base name from the fake clock's time plus .wav.
        QCOMPARE(url->fileName(), QString("recording_2024-03-05T09-07-02Z.wav"));
        QCOMPARE(QFileInfo(url->toLocalFile()).absolutePath(), rig.dir.path() + "/Recordings");

        QFile file(url->toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.left(4), QByteArray("RIFF"));
        // The RIFF size counts everything after its own 8-byte header.
        QCOMPARE(le32(bytes, 4), quint32(bytes.size() - 8));
        QCOMPARE(bytes.mid(8, 4), QByteArray("WAVE"));
        QByteArray data;
        bool sawFormat = false;
        // Walks the chunks after the 12-byte RIFF/WAVE header; each chunk has a 4-byte id and a
        // 4-byte size.
        for (qsizetype at = 12; at + 8 <= bytes.size();) {
            const QByteArray id = bytes.mid(at, 4);
            const quint32 size = le32(bytes, at + 4);
            if (id == "fmt ") {
                sawFormat = true;
                // Format 3, 1 channel, 16000 Hz, byte rate 16000 × 4 = 64000, block align 4, 32
                // bits.
                QCOMPARE(le16(bytes, at + 8), quint16(3)); // IEEE float
                QCOMPARE(le16(bytes, at + 10), quint16(1));
                QCOMPARE(le32(bytes, at + 12), quint32(16000));
                QCOMPARE(le32(bytes, at + 16), quint32(64000));
                QCOMPARE(le16(bytes, at + 20), quint16(4));
                QCOMPARE(le16(bytes, at + 22), quint16(32));
            } else if (id == "data") {
                data = bytes.mid(at + 8, size);
            }
            // Odd-sized chunks carry a pad byte, so a size of 7 advances 8 + 7 + 1 = 16 bytes.
            at += 8 + size + (size & 1);
        }
        QVERIFY(sawFormat);
        QCOMPARE(data.size(), samples.size() * 4);
        // Byte-for-byte comparison: 7 samples × 4 = 28 bytes.
        QCOMPARE(std::memcmp(data.constData(), samples.constData(), size_t(data.size())), 0);
    }

    // Recordings are never replaced, not even through a link planted at the next name.
    void takenNamesGetANumber()
    {
        Rig rig;
        const QList<float> samples(16, 0.25f);
        const QString folder = rig.dir.path() + "/Recordings/";
        QCOMPARE(rig.recorder->saveAudioFile(samples)->fileName(),
            QString("recording_2024-03-05T09-07-02Z.wav"));
        // A second save in the same second gets -2.
        QCOMPARE(rig.recorder->saveAudioFile(samples)->fileName(),
            QString("recording_2024-03-05T09-07-02Z-2.wav"));

        const QString target = rig.dir.path() + "/precious.txt";
        QFile precious(target);
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep me");
        precious.close();
        // A symbolic link to a file outside the folder takes the -3 name; the save must skip to -4
        // rather than write through the link.
        QVERIFY(QFile::link(target, folder + "recording_2024-03-05T09-07-02Z-3.wav"));
        QCOMPARE(rig.recorder->saveAudioFile(samples)->fileName(),
            QString("recording_2024-03-05T09-07-02Z-4.wav"));
        QVERIFY(precious.open(QIODevice::ReadOnly));
        // The link's target is untouched.
        QCOMPARE(precious.readAll(), QByteArray("keep me"));

        // One second later the base name changes, so naming starts over without a suffix.
        rig.clock.advance(1000ms);
        QCOMPARE(rig.recorder->saveAudioFile(samples)->fileName(),
            QString("recording_2024-03-05T09-07-03Z.wav"));
    }

    void savingFailuresReturnNothing()
    {
        Rig rig;
        // Empty samples save nothing and leave the folder empty.
        QVERIFY(!rig.recorder->saveAudioFile({}));
        QVERIFY(QDir(rig.dir.path() + "/Recordings").isEmpty());

        // A regular file where a folder is needed makes the recordings folder impossible to
        // create.
        QFile blocker(rig.dir.path() + "/blocker");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AudioRecorder blocked(*rig.devices, rig.backend, rig.captures, rig.settings,
            rig.permissionChecks, rig.clock, rig.dir.path() + "/blocker/Recordings");
        QString error;
        // The failure's text comes back through the optional error out-parameter.
        QVERIFY(!blocked.saveAudioFile(QList<float>(16, 0.1f), &error));
        QVERIFY(!error.isEmpty());
    }

    // Recordings were 0644 in a 0755 folder: any local user could play every dictation.
    void recordingsArePrivate_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("new folder") << false;
        QTest::newRow("folder of an older version") << true;
    }
    void recordingsArePrivate()
    {
        QFETCH(bool, folderExists);
        Rig rig;
        const QString folder = rig.dir.path() + "/Recordings";
        // This row creates the folder beforehand with mode 0755, so the save must tighten an
        // existing folder, not only create a new one.
        if (folderExists) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        }
        // Under umask 0022 the defaults would be 0755 and 0644; the old mask is restored right
        // after the save.
        const mode_t old = ::umask(0022);
        const auto url = rig.recorder->saveAudioFile(QList<float>(16, 0.1f));
        ::umask(old);
        QVERIFY(url);
        const auto mode = [](const QString& path) {
            struct stat info
            {
            };
            ::stat(QFile::encodeName(path).constData(), &info);
            // Only the permission bits are compared.
            return int(info.st_mode & 0777);
        };
        QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(url->toLocalFile()), 0600);
    }

    void recordingNames()
    {
        // Milliseconds are dropped, not rounded: .999 stays on the same second.
        QCOMPARE(AudioRecorder::recordingBaseName(
                     QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2, 999), Qt::UTC)),
            QString("recording_2024-03-05T09-07-02Z"));
        // A time at a +1 h offset is turned into UTC first and gives the same name.
        QCOMPARE(AudioRecorder::recordingBaseName(
                     QDateTime(QDate(2024, 3, 5), QTime(10, 7, 2), QTimeZone(3600))),
            QString("recording_2024-03-05T09-07-02Z"));
    }

    void theAudioLogIsPrivateAndTimeStamped()
    {
        // Removed first, so the lines read come only from this start.
        QFile::remove(platform::debugFilePath(platform::DebugFile::audio));
        Rig rig;
        rig.start();
        const QStringList lines = audioLogLines();
        // One successful start writes at least six entries.
        QVERIFY(lines.size() >= 6);
        // Each line begins with a bracketed UTC stamp to the second, ending in Z.
        const QRegularExpression stamp("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\] ");
        for (const QString& line : lines)
            QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
        QVERIFY(lines.first().endsWith("] Initialized"));
        QVERIFY(lines.at(1).endsWith("] Starting recording..."));
        // Exactly one input-format line, for 16000 Hz mono.
        QCOMPARE(
            lines.filter(QRegularExpression("\\] Input format: 16000\\.0 Hz, 1 channels$")).size(),
            1);
        QVERIFY(
            lines.last().endsWith("] Recording started successfully! Audio engine running: true"));
        // Owner read and write only; for a file the current user owns, QFile reports those bits
        // under both the Owner and User flags.
        QCOMPARE(QFile::permissions(platform::debugFilePath(platform::DebugFile::audio)),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
};

// A QCoreApplication main; its event loop runs the QTRY waits, QCoro::waitFor and any deferred
// deletions.
QTEST_GUILESS_MAIN(TestAudioRecorder)
#include "tst_audiorecorder.moc"
