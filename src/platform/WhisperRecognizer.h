#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QFuture>

#include "platform/CancelToken.h"
#include "platform/CpuCompetition.h"
#include "platform/SpeechRecognizer.h"

struct whisper_context;
struct whisper_full_params;

namespace platform {

// The error of a load, warm-up or transcription that a cancel or the quit stopped.
inline const QString kWhisperCancelled = QStringLiteral("cancelled");

// A whisper.cpp model in memory. whisper.cpp is not safe for two calls on one context at once,
// so calls take turns.
class WhisperRecognizer : public SpeechRecognizer,
                          public std::enable_shared_from_this<WhisperRecognizer>
{
public:
    struct LoadOptions
    {
        bool useGPU = true;
        // 0: chosen per dictation from the physical cores of the process's CPUs and what
        // else runs on them.
        int threads = 0;
        // How the machine's other work is read (tests give their own).
        std::function<CpuCompetition()> readCompetition = readCpuCompetition;
        // Once cancelled (the process is quitting), the load, when still running, and every
        // running and later call end at the engine's next step (between two nodes of a graph,
        // or two tensors of the file) as if cancelled. The load ended so leaves its weights
        // unfreed (whisper.cpp's failure path), for the process's end to take back.
        std::shared_ptr<const CancelToken> stop;
    };

    // Blocking; call on a worker thread. Checks the file first (see WhisperModelFile::check).
    // Returns null and sets `error` when the file cannot be used, or to "cancelled" when
    // `token` (may be null) or the options' stop is cancelled before the load ends. The stop
    // ends the read early; a cancelled token lets it end and frees the model.
    static std::shared_ptr<WhisperRecognizer> load(const QString& path, const LoadOptions& options,
        QString* error, const CancelToken* token = nullptr);
    ~WhisperRecognizer() override;
    WhisperRecognizer(const WhisperRecognizer&) = delete;
    WhisperRecognizer& operator=(const WhisperRecognizer&) = delete;

    // One short inference, so that the first dictation does not pay for cold memory. Blocking.
    // A cancelled token ends it between two nodes of the engine's graphs.
    // Returns false when cancelled or failed.
    bool warmUp(const CancelToken* token, QString* error);

    // Blocking; `token` may be null. A cancelled token ends it as the warm-up.
    RecognitionOutcome transcribeNow(const QList<float>& samples, const DecodingOptions& options,
        const CancelToken* token = nullptr);
    QCoro::Task<RecognitionOutcome> transcribe(
        QList<float> samples, DecodingOptions options) override;
    // Reads the machine's other work on a worker while the user speaks; the next
    // transcription uses that reading instead of taking one on the way to the text.
    void prepare() override;

    // The fixed thread count; 0 when each call chooses its own.
    int threadCount() const { return m_threads; }
    // The threads the last call ran with, and how long it waited to choose them.
    int lastThreadCount() const { return m_lastThreadCount; }
    double lastThreadChoiceMs() const { return m_lastThreadChoiceMs; }

    // A decoded text token: its bytes, its times in centiseconds and its probability.
    struct Token
    {
        QByteArray text;
        qint64 start = 0;
        qint64 end = 0;
        float probability = 0;
    };
    // Whole words from sub-word tokens: a token that begins with a blank begins a word, any
    // other token continues the current one. Leading blanks are dropped from each word; its
    // probability is the mean of its tokens'.
    static QList<RecognizedWord> mergeWords(const std::vector<Token>& tokens);

    // What the engine's compute threads poll: the stop and the running call's token. It
    // outlives the context.
    struct AbortSlot;

private:
    WhisperRecognizer(
        whisper_context* context, std::unique_ptr<AbortSlot> abort, const LoadOptions& options);
    // Runs whisper.cpp on this context, ended early by `token` or the stop; its status.
    int runFull(
        whisper_full_params& params, const float* samples, int count, const CancelToken* token);
    int threadsForThisCall();
    CpuCompetition competitionForThisCall();

    std::unique_ptr<AbortSlot> m_abort;
    whisper_context* m_context;
    int m_threads;
    std::function<CpuCompetition()> m_readCompetition;
    std::mutex m_preparedMutex;
    std::optional<QFuture<CpuCompetition>> m_prepared;
    std::atomic<int> m_lastThreadCount = 0;
    std::atomic<double> m_lastThreadChoiceMs = 0;
    std::mutex m_mutex;
};

} // namespace platform
