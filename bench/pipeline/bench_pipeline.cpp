// From stopRecording to the text handed to the paste service, step by step, on the real
// recorder file writing, whisper.cpp on a generated model with the real "tiny" dimensions,
// the text processor and the paste service (with an in-memory clipboard).
// Prints milliseconds per step for 5 s and 30 s recordings and the share of everything
// that is not transcription.
#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <QCoroTask>

#include "TestModelWriter.h"
#include "audio/AudioDeviceService.h"
#include "dictation/AudioRecorder.h"
#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "dictation/TextProcessor.h"
#include "dictation/UserSettings.h"
#include "dictation/WhisperService.h"
#include "history/StatisticsService.h"
#include "platform/Clock.h"
#include "platform/ModelDownloader.h"
#include "platform/UserDefaults.h"
#include "platform/WhisperRecognizerFactory.h"
#include "shell/PasteboardService.h"
#include "support/FakeAccessibilityQuery.h"
#include "support/FakeAudioCapture.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/FakeClipboard.h"
#include "support/FakeKeyInjector.h"
#include "support/FakeWindowFocus.h"
#include "support/MemorySecretStore.h"
#include "support/TestMicrophone.h"

namespace {

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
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
    settings.setAutoPasteEnabled(false);

    platform::ModelDownloader downloader(QUrl("http://127.0.0.1:9/"));
    platform::WhisperRecognizerFactory recognizers(downloader, dir.path() + "/Models");
    QDir().mkpath(QFileInfo(recognizers.modelPath("tiny")).absolutePath());
    const std::string written
        = testmodel::write(testmodel::tiny(), recognizers.modelPath("tiny").toStdString());
    if (!written.empty()) {
        std::fprintf(stderr, "%s\n", written.c_str());
        return 1;
    }
    WhisperService whisper(
        recognizers, settings, platform::Clock::system(), dir.path() + "/Models");
    if (const auto error = QCoro::waitFor(whisper.loadModel(WhisperModelVariant::tiny))) {
        std::fprintf(stderr, "%s\n", qPrintable(error->errorDescription()));
        return 1;
    }

    FakeAudioDeviceBackend deviceBackend;
    AudioDeviceService devices(deviceBackend);
    FakeAudioCaptureFactory captures;
    AudioRecorder recorder(devices, deviceBackend, captures, settings, platform::Clock::system(),
        dir.path() + "/Recordings");
    DictionaryService dictionary(store);
    QuickPhrasesService phrases(store);
    TextProcessor textProcessor(dictionary, phrases);
    StatisticsService statistics(store, platform::Clock::system());
    FakeClipboard clipboard;
    FakeWindowFocus windows;
    FakeKeyInjector keys;
    FakeAccessibilityQuery accessibility;
    PasteboardService pasteboard(
        settings, store, platform::Clock::system(), clipboard, windows, keys, accessibility);

    std::printf("pipeline: stopRecording -> text handed to the paste service (median of 5, ms)\n");
    std::printf("%-8s %10s %14s %14s %12s %10s %10s %12s\n", "audio", "wav write", "transcription",
        "improve+store", "processing", "delivery", "total", "non-asr %");
    for (const int seconds : { 5, 30 }) {
        QList<float> samples;
        while (samples.size() < seconds * 16000)
            samples.append(sentence);
        samples.resize(seconds * 16000);
        QList<double> wav, asr, bookkeeping, processing, delivery, total;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            const auto url = recorder.saveAudioFile(samples);
            wav.append(msSince(timer));

            timer.restart();
            const TranscriptionOutcome outcome = QCoro::waitFor(whisper.transcribe(samples));
            asr.append(msSince(timer));
            const auto* result = std::get_if<TranscriptionResult>(&outcome);
            const QString raw = result ? result->text : QStringLiteral("no speech");

            timer.restart();
            const QString improved = TextProcessor::applyLocalImprovementRules(raw);
            QList<TranscriptionResult> history(99, result ? *result : TranscriptionResult {});
            store.setData("transcriptionHistory", *TranscriptionResult::encodeList(history));
            statistics.record(raw, seconds);
            bookkeeping.append(msSince(timer));
            Q_UNUSED(improved);

            timer.restart();
            const QString text = textProcessor.process(raw, settings);
            processing.append(msSince(timer));

            timer.restart();
            pasteboard.copyToClipboard(text);
            delivery.append(msSince(timer));

            total.append(
                wav.last() + asr.last() + bookkeeping.last() + processing.last() + delivery.last());
            if (url) QFile::remove(url->toLocalFile());
        }
        const double t = median(total);
        const double nonAsr = t - median(asr);
        std::printf("%-8s %10.2f %14.2f %14.2f %12.3f %10.3f %10.2f %11.2f%%\n",
            qPrintable(QStringLiteral("%1 s").arg(seconds)), median(wav), median(asr),
            median(bookkeeping), median(processing), median(delivery), t, 100.0 * nonAsr / t);
    }
    return 0;
}
