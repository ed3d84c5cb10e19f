/*
 * Builds the rig's members in declaration order, and two bool members give the seeding and
 * save-failure watching their own slots in that order. The constructor then attaches a microphone,
 * builds the device and AI services, and creates the view model, waiting for its stored history.
 * Operations started through run() are kept as coroutine tasks in `running`, so they stay alive
 * while the fake clock decides when they end. The destructor fails pending model loads and
 * finishes sleeping steps, so no coroutine is left suspended when the members are destroyed.
 */
#include "support/DictationRig.h"

#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

DictationRig::DictationRig()
    : DictationRig(Options())
{ }

DictationRig::~DictationRig()
{
    // A failed load may start the next one (a retry, a queued request): a few rounds.
    for (int round = 0; round < 10; ++round) {
        // Each round fails every pending recogniser request, resumes the sleepers and lets queued
        // events run. A failure can queue another load, so this repeats up to 10 rounds, until
        // both counts are zero.
        recognizers.failPending(QStringLiteral("the test ended"));
        clock.finishSleepers();
        QCoreApplication::processEvents();
        if (recognizers.pending() == 0 && clock.pendingSleepers() == 0) break;
    }
}

DictationRig::DictationRig(Options rigOptions)
    : options(std::move(rigOptions))
    , store(options.storeFolder.isEmpty() ? dir.path() + "/defaults" : options.storeFolder, clock)
    , seeded([this] {
        // `seeded` is initialised right after `store` and before settings and every service, so
        // the seed function writes before anything reads. The bool only gives this step a place in
        // the initialisation order.
        if (options.seed) options.seed(store);
        return true;
    }())
    , watching([this] {
        // `watching` is declared after `saveFailures`, so the notice object already exists when it
        // starts watching the store.
        saveFailures.watch(store);
        return true;
    }())
{
    // The microphone is announced before the device service is built, so the service starts with
    // one source and "mic" as the default.
    setMicrophonePresent(true);
    deviceBackend.defaultName = QStringLiteral("mic");
    devices = std::make_unique<AudioDeviceService>(deviceBackend);
    // The local server listens before AIService is built, since both of its endpoints are taken
    // from url().
    ollama.listen();
    ai = std::make_unique<AIService>(
        settings, network, clock, AIService::Endpoints { ollama.url(), ollama.url() });
    windows.front = platform::WindowInfo { 42, 4242, QStringLiteral("Editor") };
    vm = makeViewModel();
}

QString DictationRig::recordingsFolder() const
{
    return options.recordingsFolder.isEmpty() ? dir.path() + "/Recordings"
                                              : options.recordingsFolder;
}

std::unique_ptr<TranscriptionViewModel> DictationRig::makeViewModel()
{
    auto made = buildViewModel();
    // qWaitFor spins the real event loop for up to 10 000 ms of real time, not fake time. On
    // timeout the view model is still returned, with only a warning.
    const bool loaded = QTest::qWaitFor([&] { return made->isHistoryLoaded(); }, 10000);
    if (!loaded) qWarning("The stored history did not arrive in 10 s");
    return made;
}

std::unique_ptr<TranscriptionViewModel> DictationRig::buildViewModel()
{
    return std::make_unique<TranscriptionViewModel>(TranscriptionViewModel::Services { settings,
        whisper, hotkeys, pasteboard, *devices, notifications, saveFailures, *ai, textProcessor,
        statistics, permissionChecks, store, clock, sounds,
        std::make_unique<AudioRecorder>(*devices, deviceBackend, captures, settings,
            permissionChecks, clock, recordingsFolder()) });
}

void DictationRig::loadModel(const QString& text)
{
    vm->startModelLoad();
    QTRY_COMPARE(recognizers.pending(), 1);
    // Finishes the newest request and keeps its recogniser, so answer() and the tests can set what
    // it returns.
    recognizer = recognizers.finish(recognizers.requests.size() - 1);
    answer(text);
    QTRY_VERIFY(!vm->isModelLoading());
    QVERIFY(vm->isReady());
    // Clears the notifications posted so far, so a test sees only those that come after the load.
    notificationCenter.posted.clear();
}

void DictationRig::answer(const QString& text)
{
    // Replaces all results with a single one carrying `text` and language "en".
    recognizer->outcome.results = { platform::RecognitionResult { text, "en", {} } };
}

void DictationRig::start()
{
    run(vm->startRecording());
    // The wait also ends on an error state or when the start task itself is ready, so a start that
    // fails or ends early does not stall the test.
    QTRY_VERIFY(vm->state().isRecording() || vm->state().isError() || running.back().isReady());
}

void DictationRig::speak(qsizetype samples)
{
    // The running capture: the last one may still be the previous recording's, stopped.
    QTRY_VERIFY(captures.last && captures.last->isRunning());
    while (samples > 0) {
        // With the default of 16000 samples, this delivers three chunks of 4096 and one of 3712,
        // each sample 0.2.
        const qsizetype chunk = std::min<qsizetype>(samples, 4096);
        captures.last->deliver(QList<float>(chunk, 0.2f));
        samples -= chunk;
    }
}

void DictationRig::dictate()
{
    start();
    speak();
    run(vm->stopRecording());
}

void DictationRig::setMicrophonePresent(bool present)
{
    deviceBackend.sourceList.clear();
    if (present)
        deviceBackend.sourceList = { FakeAudioDeviceBackend::source("mic", "Microphone", 1) };
    deviceBackend.announce();
}

void DictationRig::stopIntoOneSecondTranscription()
{
    loadModel();
    // Giving the recogniser the fake clock and a 1 s duration makes transcription wait on fake
    // time, so the state stays processing until the test advances the clock.
    recognizer->clock = &clock;
    recognizer->duration = 1s;
    dictate();
    QTRY_VERIFY(vm->state().isProcessing());
}

void DictationRig::advanceUntil(const std::function<bool()>& condition)
{
    // At most 10 000 steps of 1 ms, that is 10 s of fake time; after that the final QVERIFY fails.
    for (int i = 0; i < 10000 && !condition(); ++i)
        clock.advance(1ms);
    QVERIFY(condition());
}

QStringList DictationRig::notificationTitles() const
{
    QStringList titles;
    for (const auto& posted : notificationCenter.posted)
        titles.append(posted.title);
    return titles;
}

QJsonArray DictationRig::storedHistory()
{
    const auto bytes = store.data(TranscriptionViewModel::historyKey);
    // A missing key, or stored bytes that are not a JSON array, both yield an empty array.
    return bytes ? QJsonDocument::fromJson(*bytes).array() : QJsonArray();
}
