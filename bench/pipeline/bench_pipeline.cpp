// From stopRecording to the paste's key events, through the real view model with the main
// window attached as the app has it (a Home page and a History page, shown): the recorder's
// file writing, whisper.cpp on a generated model with the real "tiny" dimensions, the local
// rules, a full history of realistic entries (85 words with word timings each), the
// statistics, the text processor, the real X clipboard and a paste target that has the
// keyboard focus. Run it under scripts/test-env (Xvfb).
// Prints milliseconds per step for 5 s and 30 s recordings and the total outside the
// transcription; the user has 200 vocabulary corrections and 50 text shortcuts, compiled as the
// app does after launch, and the first dictation is printed beside the later ones. Also the
// main thread's CPU time while whisper runs, with the main window on screen.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QApplication>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include "RealisticEntry.h"
#include "TestModelWriter.h"
#include "audio/AudioDeviceService.h"
#include "desktop/HotkeyService.h"
#include "desktop/NotificationService.h"
#include "desktop/PasteboardService.h"
#include "desktop/Permissions.h"
#include "desktop/SaveFailureNotice.h"
#include "dictation/AIService.h"
#include "dictation/AudioRecorder.h"
#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "dictation/TextProcessor.h"
#include "dictation/TranscriptionViewModel.h"
#include "dictation/TranscriptionViewModelControl.h"
#include "dictation/WhisperService.h"
#include "history/StatisticsService.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/GlobalShortcuts.h"
#include "platform/ModelDownloader.h"
#include "platform/UserDefaults.h"
#include "platform/WhisperRecognizerFactory.h"
#include "settings/LaunchAtLogin.h"
#include "settings/UserSettings.h"
#include "account/AdminService.h"
#include "account/AuthService.h"
#include "desktop/AppEvents.h"
#include "support/LongUserLists.h"
#include "support/FakeAccessibilityQuery.h"
#include "support/FakeAudioQuickCheck.h"
#include "support/FakeAudioCapture.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/FakeKeyGrabber.h"
#include "support/FakeKeyInjector.h"
#include "support/FakeLoginItem.h"
#include "support/FakeNotificationCenter.h"
#include "support/FakePermissionsBackend.h"
#include "support/FakePrompter.h"
#include "support/FakeSignInStatus.h"
#include "support/FakeSystemSounds.h"
#include "support/FakeWindowFocus.h"
#include "support/MemorySecretStore.h"
#include "support/TestMicrophone.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"
#include "ui/windows/PageServices.h"

namespace {

QElapsedTimer clockStart;

double now()
{
    return double(clockStart.nsecsElapsed()) / 1e6;
}

double mainThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// The moments of one dictation, in milliseconds of `now()`.
struct Marks
{
    double stop = 0, processing = 0, asrStart = 0, asrEnd = 0, completed = 0, history = 0,
           clipboard = 0, keys = 0, cpuAsrStart = 0, cpuAsrEnd = 0;
};
Marks marks;

class TimedRecognizer : public platform::SpeechRecognizer
{
public:
    explicit TimedRecognizer(std::shared_ptr<platform::SpeechRecognizer> inner)
        : m_inner(std::move(inner))
    { }
    QCoro::Task<platform::RecognitionOutcome> transcribe(
        QList<float> samples, platform::DecodingOptions options) override
    {
        marks.asrStart = now();
        marks.cpuAsrStart = mainThreadCpuMs();
        auto outcome = co_await m_inner->transcribe(std::move(samples), options);
        marks.asrEnd = now();
        marks.cpuAsrEnd = mainThreadCpuMs();
        co_return outcome;
    }

private:
    std::shared_ptr<platform::SpeechRecognizer> m_inner;
};

class TimedRecognizerFactory : public platform::SpeechRecognizerFactory
{
public:
    explicit TimedRecognizerFactory(platform::SpeechRecognizerFactory& inner)
        : m_inner(inner)
    { }
    QCoro::Task<platform::RecognizerCreation> create(
        platform::RecognizerOptions options, std::shared_ptr<platform::CancelToken> token) override
    {
        auto created = co_await m_inner.create(options, token);
        if (created.recognizer)
            created.recognizer = std::make_shared<TimedRecognizer>(created.recognizer);
        co_return created;
    }

private:
    platform::SpeechRecognizerFactory& m_inner;
};

// The real X clipboard, with the moment the text arrives.
class TimedClipboard : public platform::Clipboard
{
public:
    std::function<void()> onSet;
    void setText(const QString& text) override
    {
        platform::Clipboard::system().setText(text);
        marks.clipboard = now();
        if (onSet) onSet();
    }
    QString text() const override { return platform::Clipboard::system().text(); }
};

// The paste's key events, with their moment.
class TimedKeys : public FakeKeyInjector
{
public:
    void postPasteKeys() override
    {
        marks.keys = now();
        FakeKeyInjector::postPasteKeys();
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    clockStart.start();
    // The view model logs every step to stdout: the figures go to the original stdout.
    FILE* report = fdopen(dup(1), "w");
    setvbuf(report, nullptr, _IOLBF, 0);
    if (!freopen("/dev/null", "w", stdout)) return 1;

    QTemporaryDir dir;
    qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    const QList<float> sentence = testmic::speech(
        dir.path(), "Please send the quarterly report to the whole team by Friday afternoon.");
    if (sentence.isEmpty()) {
        std::fprintf(stderr, "espeak-ng and sox are needed\n");
        return 1;
    }

    platform::UserDefaults store(dir.path() + "/defaults");
    MemorySecretStore secrets;
    UserSettings settings(store, secrets);
    settings.setSelectedModel(WhisperModelVariant::tiny);
    settings.setAutoPasteEnabled(true);
    settings.setPlayCompletionSound(false);
    // 99 entries: the dictation makes it a full history of 100.
    {
        QRandomGenerator random(1412);
        QList<TranscriptionResult> history;
        for (int i = 0; i < 99; ++i)
            history.append(realisticEntry(random, i));
        const auto bytes = TranscriptionResult::encodeList(history);
        store.setData(TranscriptionViewModel::historyKey, *bytes);
        std::fprintf(report, "history: 99 entries of 85 words with word timings, %lld KB\n",
            qlonglong(bytes->size() / 1024));
    }

    platform::ModelDownloader downloader(QUrl("http://127.0.0.1:9/"));
    // Two threads: the transcription is not what this measures, and ggml's spinning workers
    // stall on a busy machine.
    platform::WhisperRecognizerFactory realRecognizers(downloader, dir.path() + "/Models", 2);
    TimedRecognizerFactory recognizers(realRecognizers);
    QDir().mkpath(QFileInfo(realRecognizers.modelPath("tiny")).absolutePath());
    const std::string written
        = testmodel::write(testmodel::tiny(), realRecognizers.modelPath("tiny").toStdString());
    if (!written.empty()) {
        std::fprintf(stderr, "%s\n", written.c_str());
        return 1;
    }

    FakeNotificationCenter notificationCenter;
    NotificationService notifications(notificationCenter, [] {});
    SaveFailureNotice saveFailures(notifications);
    saveFailures.watch(store);
    FakePermissionsBackend permissionsBackend;
    Permissions permissions(permissionsBackend);
    FakeAudioDeviceBackend deviceBackend;
    deviceBackend.sourceList = { FakeAudioDeviceBackend::source("mic", "Microphone", 1) };
    deviceBackend.defaultName = QStringLiteral("mic");
    AudioDeviceService devices(deviceBackend);
    FakeAudioCaptureFactory captures;
    WhisperService whisper(
        recognizers, settings, platform::Clock::system(), dir.path() + "/Models");
    FakeKeyGrabber grabber;
    platform::GlobalShortcuts shortcuts(store, grabber);
    FakeAccessibilityQuery accessibility;
    HotkeyService hotkeys(shortcuts, settings, accessibility);
    TimedClipboard clipboard;
    // The user dictates into the window they type in: it keeps the keyboard focus.
    FakeWindowFocus windows;
    windows.front = platform::WindowInfo { 42, 4242, QStringLiteral("Editor") };
    TimedKeys keys;
    PasteboardService pasteboard(
        settings, store, platform::Clock::system(), clipboard, windows, keys, accessibility);
    QNetworkAccessManager network;
    AIService ai(settings, network, platform::Clock::system(),
        AIService::Endpoints { QUrl("http://127.0.0.1:9/"), QUrl("http://127.0.0.1:9/") });
    DictionaryService dictionary(store);
    QuickPhrasesService phrases(store);
    dictionary.setWords(longlists::vocabulary());
    phrases.setPhrases(longlists::shortcuts());
    TextProcessor textProcessor(dictionary, phrases);
    // As the app does once its tray is up.
    textProcessor.compileInBackground();
    StatisticsService statistics(store, platform::Clock::system());
    FakeSystemSounds sounds;
    TranscriptionViewModelControl control(
        std::make_unique<TranscriptionViewModel>(TranscriptionViewModel::Services { settings,
            whisper, hotkeys, pasteboard, devices, notifications, saveFailures, ai, textProcessor,
            statistics, permissions, store, platform::Clock::system(), sounds,
            std::make_unique<AudioRecorder>(devices, deviceBackend, captures, settings, permissions,
                platform::Clock::system(), dir.path() + "/Recordings") }),
        devices);
    TranscriptionViewModel& vm = control.viewModel();

    // The main window as the app shows it, once on Home and once on History (the page the
    // user may have open while dictating), both built in full and on screen.
    FakePrompter prompter;
    AppEvents events;
    FakeSignInStatus signIn;
    FakeAudioQuickCheck audioCheck;
    AuthService auth(store, platform::Clock::system(), [] { return QList<QWindow*>(); });
    AdminService admin(platform::Clock::system());
    FakeLoginItem loginItem;
    LaunchAtLogin launchAtLogin(settings, loginItem);
    const PageServices pages { settings, store, platform::Clock::system(), prompter, clipboard,
        events, devices, statistics, dictionary, phrases, pasteboard, signIn, audioCheck, auth,
        admin, shortcuts, launchAtLogin };
    MainAppWindow home(pages, control);
    MainAppWindow history(pages, control);
    history.mainAppView()->setSelectedSection(NavigationSection::history);
    for (MainAppWindow* window : { &home, &history }) {
        window->resize(1000, 720);
        window->show();
    }

    QObject::connect(&vm, &TranscriptionViewModel::stateChanged, [](const TranscriptionState& s) {
        if (s.isProcessing()) marks.processing = now();
        if (s.isCompleted()) marks.completed = now();
    });
    QObject::connect(
        &vm, &TranscriptionViewModel::transcriptionHistoryChanged, [] { marks.history = now(); });

    // Waits for events rather than polling: the main thread's CPU time is one of the figures.
    const auto runUntil = [&](const std::function<bool()>& done, int timeoutMs) {
        QTimer beat;
        beat.start(20);
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < timeoutMs)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    };
    vm.startModelLoad();
    if (!runUntil([&] { return vm.isReady(); }, 120000)) {
        std::fprintf(stderr, "the model did not load\n");
        return 1;
    }

    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7;
    std::fprintf(report,
        "pipeline: stopRecording -> paste keys, real view model and main window (median of %d, "
        "ms)\n",
        runs);
    std::fprintf(report, "%-6s %9s %9s %9s %10s %10s %10s %10s\n", "audio", "stop+wav", "to asr",
        "asr", "result->cb", "result->keys", "total", "non-asr");
    for (const int seconds : { 5, 30 }) {
        QList<float> samples;
        while (samples.size() < seconds * 16000)
            samples.append(sentence);
        samples.resize(seconds * 16000);
        QList<double> wav, toAsr, asr, toClipboard, toKeys, total, nonAsr, cpuAsr;
        for (int run = 0; run < runs; ++run) {
            if (!runUntil([&] { return vm.state().isIdle(); }, 10000)) {
                std::fprintf(stderr, "not idle: %s\n", qPrintable(vm.state().description()));
                return 1;
            }
            auto start = vm.startRecording();
            if (!runUntil(
                    [&] {
                        return vm.state().isRecording() && captures.last
                            && captures.last->isRunning();
                    },
                    10000)) {
                std::fprintf(stderr, "not recording: %s\n", qPrintable(vm.state().description()));
                return 1;
            }
            for (qsizetype at = 0; at < samples.size(); at += 4096)
                captures.last->deliver(samples.mid(at, 4096));
            app.processEvents();

            marks = {};
            marks.stop = now();
            auto stop = vm.stopRecording();
            if (!runUntil([&] { return marks.keys > 0; }, 60000)) {
                std::fprintf(stderr, "nothing pasted: %s\n", qPrintable(vm.state().description()));
                return 1;
            }

            wav.append(marks.processing - marks.stop);
            toAsr.append(marks.asrStart - marks.processing);
            asr.append(marks.asrEnd - marks.asrStart);
            toClipboard.append(marks.clipboard - marks.asrEnd);
            toKeys.append(marks.keys - marks.asrEnd);
            total.append(marks.keys - marks.stop);
            nonAsr.append(total.last() - asr.last());
            cpuAsr.append(marks.cpuAsrEnd - marks.cpuAsrStart);
            // The pipeline ends with a pause before idle; the history is written meanwhile.
            runUntil([&] { return stop.isReady(); }, 10000);
        }
        std::fprintf(report, "%-6s %9.2f %9.2f %9.1f %10.2f %10.2f %10.1f %10.2f\n",
            qPrintable(QStringLiteral("%1 s").arg(seconds)), median(wav), median(toAsr),
            median(asr), median(toClipboard), median(toKeys), median(total), median(nonAsr));
        std::fprintf(report, "%-6s %9.2f %9.2f %9.1f %10.2f %10.2f %10.1f %10.2f   first\n", "",
            wav[0], toAsr[0], asr[0], toClipboard[0], toKeys[0], total[0], nonAsr[0]);
        std::fprintf(report, "%-6s %9.2f %9.2f %9.1f %10.2f %10.2f %10.1f %10.2f   second\n", "",
            wav[1], toAsr[1], asr[1], toClipboard[1], toKeys[1], total[1], nonAsr[1]);
        std::fprintf(report,
            "       main thread CPU while whisper runs: median %.1f ms (first %.1f) in %.0f ms\n",
            median(cpuAsr), cpuAsr[0], median(asr));
    }
    // The two outside steps on their own, for comparison.
    {
        QList<double> set, process;
        const QString text = realisticEntry(*QRandomGenerator::global(), 0).text;
        for (int i = 0; i < 9; ++i) {
            double at = now();
            clipboard.setText(text + QString::number(i));
            set.append(now() - at);
            at = now();
            textProcessor.process(text, settings);
            process.append(now() - at);
            app.processEvents();
        }
        std::fprintf(report, "alone: X clipboard set %.2f ms, text processor %.2f ms\n",
            median(set), median(process));
    }
    std::fprintf(report,
        "stop+wav: stop to processing (samples, WAV file); to asr: until whisper starts;\n"
        "result->cb / result->keys: whisper's end to the text on the X clipboard / to the\n"
        "paste's key events (local rules, text processor, the paste's waits, and whatever the\n"
        "view model does before the paste starts); non-asr: stop to keys minus the\n"
        "transcription.\n");
    std::fflush(report);
    return 0;
}
