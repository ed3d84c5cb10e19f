#include "platform/WhisperRecognizer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtConcurrent>

#include <QCoroFuture>
#include <ggml-backend.h>
#include <ggml-cpu.h>
#include <whisper.h>

#include "platform/CpuCompetition.h"
#include "platform/CpuTopology.h"
#include "platform/EngineLog.h"
#include "platform/Log.h"
#include "platform/WhisperModelFile.h"

namespace platform {
namespace {

constexpr int kSampleRate = 16000;

} // namespace

struct WhisperRecognizer::AbortSlot
{
    std::shared_ptr<const CancelToken> stop;
    // The running call's token, null between calls; set and cleared inside the call, so the
    // token outlives every poll.
    std::atomic<const CancelToken*> token { nullptr };

    bool stopped() const { return stop && stop->isCancelled(); }
    bool shouldStop() const
    {
        if (stopped()) return true;
        const CancelToken* current = token.load(std::memory_order_acquire);
        return current && current->isCancelled();
    }
    // Why a call ended early, in the words of the app's log.
    QString stopReason() const
    {
        return stopped() ? QStringLiteral("Quillmar is quitting") : QStringLiteral("cancelled");
    }
};

namespace {

// The slot of the recogniser whose model this thread is setting up: its CPU backend is
// made in that step and polls the slot from then on.
thread_local WhisperRecognizer::AbortSlot* t_settingUp = nullptr;

// Polled by the engine between two nodes of a graph (on its first compute thread) and
// between its graphs.
bool computeShouldStop(void* data)
{
    const auto* slot = static_cast<const WhisperRecognizer::AbortSlot*>(data);
    return slot && slot->shouldStop();
}

// The model file, read for whisper.cpp: the stop (the quit) ends the read at the next tensor
// as if the file ended there, and the engine refuses the incomplete model. Only the stop: the
// engine drops a model it refuses without freeing its weights, which a quit can afford and a
// cancelled load in a running app cannot.
struct ModelReader
{
    std::FILE* file = nullptr;
    const WhisperRecognizer::AbortSlot* abort = nullptr;
    int tensorChecks = 0;
    qint64 bytesRead = 0;
    qint64 fileSize = 0;

    static size_t read(void* context, void* output, size_t size)
    {
        auto* reader = static_cast<ModelReader*>(context);
        const size_t got = std::fread(output, 1, size, reader->file);
        reader->bytesRead += qint64(got);
        return got;
    }
    // How much of the file the engine had, in whole percent: a stopped read says where it was.
    int percentRead() const
    {
        return fileSize > 0 ? int(std::min<qint64>(100, bytesRead * 100 / fileSize)) : 0;
    }
    static bool eof(void* context)
    {
        auto* reader = static_cast<ModelReader*>(context);
        if (std::feof(reader->file)) return true;
        // Asked once before each tensor. Not before the first: a file that ends there is
        // taken for an empty test model, which would load.
        return ++reader->tensorChecks > 1 && reader->abort->stopped();
    }
    static void close(void* context) { std::fclose(static_cast<ModelReader*>(context)->file); }
};

} // namespace

} // namespace platform

// whisper.cpp 1.9.1 polls its abort callback only between its graphs: the encoder's one graph
// runs for seconds without a look. Its CPU backend can poll between nodes, but whisper.cpp
// keeps that backend to itself; it makes it through this function, which the link hands to
// the one below (src/CMakeLists.txt), and the backend is given the poll as it is made.
extern "C" {
ggml_backend_t __real_ggml_backend_init_by_type(
    enum ggml_backend_dev_type type, const char* params);
ggml_backend_t __wrap_ggml_backend_init_by_type(
    enum ggml_backend_dev_type type, const char* params);
}

ggml_backend_t __wrap_ggml_backend_init_by_type(enum ggml_backend_dev_type type, const char* params)
{
    ggml_backend_t backend = __real_ggml_backend_init_by_type(type, params);
    if (backend && type == GGML_BACKEND_DEVICE_TYPE_CPU && ggml_backend_is_cpu(backend))
        ggml_backend_cpu_set_abort_callback(
            backend, platform::computeShouldStop, platform::t_settingUp);
    return backend;
}

namespace platform {

int WhisperRecognizer::threadsForThisCall()
{
    QElapsedTimer clock;
    clock.start();
    // Per call: the load and the affinity change while the model stays loaded.
    const int threads = m_threads > 0
        ? m_threads
        : recognizerThreadsUnder(physicalCoreCount(), competitionForThisCall());
    m_lastThreadChoiceMs = double(clock.nsecsElapsed()) / 1e6;
    m_lastThreadCount = threads;
    return threads;
}

void WhisperRecognizer::prepare()
{
    if (m_threads > 0) return;
    std::lock_guard lock(m_preparedMutex);
    // A reading still on its way (a recording cancelled at once) is fresh enough.
    if (m_prepared && !m_prepared->isFinished()) return;
    m_prepared = QtConcurrent::run(m_readCompetition);
}

CpuCompetition WhisperRecognizer::competitionForThisCall()
{
    std::optional<QFuture<CpuCompetition>> prepared;
    {
        std::lock_guard lock(m_preparedMutex);
        prepared.swap(m_prepared);
    }
    // Finished while the user spoke; after a very short recording, what is left of it.
    return prepared ? prepared->result() : m_readCompetition();
}

std::shared_ptr<WhisperRecognizer> WhisperRecognizer::load(
    const QString& path, const LoadOptions& options, QString* error, const CancelToken* token)
{
    routeEngineLog();
    auto abort = std::make_unique<AbortSlot>();
    abort->stop = options.stop;
    // The load's own token is looked at before the file is read and after the engine is set
    // up: a load it cancels in between reads to the end and is then freed, never used.
    abort->token = token;
    const auto cancelled = [&abort] { return abort->shouldStop(); };
    // One line of ours instead of the engine's errors at a model it was told to drop.
    const auto sayStopped = [&path, &abort](const ModelReader* reader) {
        logOut(abort->stopped()
                ? QStringLiteral("[WhisperRecognizer] Loading %1 stopped at %2% of the file: %3")
                      .arg(path)
                      .arg(reader ? reader->percentRead() : 0)
                      .arg(abort->stopReason())
                : QStringLiteral("[WhisperRecognizer] Loading %1 stopped: %2")
                      .arg(path, abort->stopReason()));
    };
    if (cancelled()) {
        sayStopped(nullptr);
        *error = kWhisperCancelled;
        return {};
    }
    if (const QString problem = WhisperModelFile::check(path); !problem.isEmpty()) {
        *error = problem;
        return {};
    }
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = options.useGPU;
    // Measured: 1.2-1.5x faster and ~70 MB less memory on CPU.
    params.flash_attn = true;
    ModelReader reader { std::fopen(QFile::encodeName(path).constData(), "rbe"), abort.get() };
    if (!reader.file) {
        *error = QStringLiteral("cannot open %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    struct stat status = {};
    if (::fstat(::fileno(reader.file), &status) == 0) reader.fileSize = status.st_size;
    whisper_model_loader loader { &reader, ModelReader::read, ModelReader::eof,
        ModelReader::close };
    whisper_context* context = nullptr;
    // Why the engine refused the file: its first error names the cause.
    QString engineError;
    {
        EngineLogScope engineLog([slot = abort.get()] { return slot->shouldStop(); });
        t_settingUp = abort.get();
        try {
            context = whisper_init_with_params(&loader, params);
        } catch (const std::exception& exception) {
            engineError = QString::fromUtf8(exception.what());
        }
        t_settingUp = nullptr;
        if (engineError.isEmpty()) engineError = engineLog.firstError();
    }
    const bool wasCancelled = cancelled();
    abort->token = nullptr;
    if (wasCancelled) {
        if (context) whisper_free(context);
        sayStopped(&reader);
        *error = kWhisperCancelled;
        return {};
    }
    if (!context) {
        *error = QStringLiteral("whisper.cpp could not load the model")
            + (engineError.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(engineError));
        return {};
    }
    return std::shared_ptr<WhisperRecognizer>(
        new WhisperRecognizer(context, std::move(abort), options));
}

WhisperRecognizer::WhisperRecognizer(
    whisper_context* context, std::unique_ptr<AbortSlot> abort, const LoadOptions& options)
    : m_abort(std::move(abort))
    , m_context(context)
    , m_threads(std::max(0, options.threads))
    , m_readCompetition(options.readCompetition ? options.readCompetition : readCpuCompetition)
{ }

WhisperRecognizer::~WhisperRecognizer()
{
    // The reading holds nothing of this object; it ends on its own. The context goes before
    // the slot its backend polls.
    whisper_free(m_context);
}

int WhisperRecognizer::runFull(
    whisper_full_params& params, const float* samples, int count, const CancelToken* token)
{
    params.abort_callback = computeShouldStop;
    params.abort_callback_user_data = m_abort.get();
    m_abort->token.store(token, std::memory_order_release);
    int status = 0;
    {
        EngineLogScope engineLog([slot = m_abort.get()] { return slot->shouldStop(); });
        status = whisper_full(m_context, params, samples, count);
    }
    m_abort->token.store(nullptr, std::memory_order_release);
    return status;
}

bool WhisperRecognizer::warmUp(const CancelToken* token, QString* error)
{
    std::lock_guard lock(m_mutex);
    const auto cancelled
        = [this, token] { return m_abort->stopped() || (token && token->isCancelled()); };
    if (cancelled()) {
        logOut(QStringLiteral("[WhisperRecognizer] Warm-up stopped: ") + m_abort->stopReason());
        *error = kWhisperCancelled;
        return false;
    }
    const std::vector<float> silence(kSampleRate, 0.0f);
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = threadsForThisCall();
    params.print_progress = false;
    params.print_timestamps = false;
    params.single_segment = true;
    params.temperature_inc = 0.0f;
    params.greedy.best_of = 1;
    params.language = "en";
    // As a dictation decodes: with timestamps and a few one-token steps, whose buffers the
    // first dictation would otherwise set up. Then the text ends.
    params.token_timestamps = true;
    params.logits_filter_callback
        = [](whisper_context* context, whisper_state*, const whisper_token_data*, int decoded,
              float* logits, void*) {
              constexpr int kSteps = 3;
              const int eot = whisper_token_eot(context);
              if (decoded < kSteps) {
                  logits[eot] = -INFINITY;
                  return;
              }
              for (int i = 0, n = whisper_n_vocab(context); i < n; ++i)
                  if (i != eot) logits[i] = -INFINITY;
          };
    const int status = runFull(params, silence.data(), int(silence.size()), token);
    if (cancelled()) {
        logOut(QStringLiteral("[WhisperRecognizer] Warm-up stopped: ") + m_abort->stopReason());
        *error = kWhisperCancelled;
        return false;
    }
    if (status != 0) {
        *error = QStringLiteral("whisper.cpp failed its first inference (error %1)").arg(status);
        return false;
    }
    return true;
}

// How each decoding option reaches whisper.cpp. Options whisper.cpp has no counterpart for:
// - temperatureFallbackCount: whisper.cpp retries at temperature + k * increment up to 1.0,
//   five retries for 0.2, not two;
// - sampleLength: a window always stops after n_text_ctx / 2 - 4 tokens (220);
// - topK: sampling at a raised temperature draws from the whole distribution and keeps the
//   best of greedy.best_of (5) candidates;
// - usePrefillCache, windowClipTime, firstTokenLogProbThreshold, prefixTokens: no such stages;
// - compressionRatioThreshold: whisper.cpp's stand-in is entropy_thold, the entropy of the
//   last 32 tokens, with the same threshold value.
// - chunkingStrategy: whisper.cpp's voice-activity chunking needs a model of its own, which is
//   not shipped; the whole recording goes to one whisper_full call.
// usePrefillPrompt needs nothing: whisper.cpp always starts with the start, language and
// task tokens.
RecognitionOutcome WhisperRecognizer::transcribeNow(
    const QList<float>& samples, const DecodingOptions& options, const CancelToken* token)
{
    std::lock_guard lock(m_mutex);
    RecognitionOutcome outcome;
    const auto cancelled
        = [this, token] { return m_abort->stopped() || (token && token->isCancelled()); };
    if (cancelled()) {
        logOut(
            QStringLiteral("[WhisperRecognizer] Transcription stopped: ") + m_abort->stopReason());
        outcome.error = kWhisperCancelled;
        return outcome;
    }
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = threadsForThisCall();
    params.print_progress = options.verbose;
    params.print_realtime = false;
    params.print_timestamps = options.verbose;
    params.print_special = !options.skipSpecialTokens;
    params.translate = options.task == DecodingOptions::Task::translate;
    const QByteArray language = options.language ? options.language->toUtf8() : QByteArray("auto");
    params.language = language.constData();
    params.detect_language = options.detectLanguage.value_or(false);
    params.temperature = float(options.temperature);
    params.temperature_inc = float(options.temperatureIncrementOnFallback);
    params.no_timestamps = options.withoutTimestamps;
    params.token_timestamps = options.wordTimestamps;
    params.max_initial_ts = float(options.maxInitialTimestamp.value_or(0.0)); // 0: no limit
    // Clip timestamps are seconds; a window seek is counted in 10 ms mel frames.
    params.offset_ms
        = options.clipTimestamps.isEmpty() ? 0 : int(options.clipTimestamps.first() * 1000);
    params.duration_ms = options.maxWindowSeek.value_or(0) * 10;
    std::vector<whisper_token> prompt;
    if (options.promptTokens)
        prompt.assign(options.promptTokens->begin(), options.promptTokens->end());
    params.prompt_tokens = prompt.empty() ? nullptr : prompt.data();
    params.prompt_n_tokens = int(prompt.size());
    params.suppress_blank = options.suppressBlank;
    // whisper.cpp suppresses tokens by a pattern over their texts.
    QByteArray suppress;
    for (int id : options.suppressTokens) {
        const char* text = whisper_token_to_str(m_context, id);
        if (!text) continue;
        suppress += (suppress.isEmpty() ? "" : "|")
            + QRegularExpression::escape(QString::fromUtf8(text)).toUtf8();
    }
    params.suppress_regex = suppress.isEmpty() ? nullptr : suppress.constData();
    params.entropy_thold = float(options.compressionRatioThreshold.value_or(0.0)); // 0: never fails
    params.logprob_thold = float(options.logProbThreshold.value_or(-1e9));
    params.no_speech_thold = float(options.noSpeechThreshold.value_or(1.0));
    params.vad = false;

    const int status = runFull(params, samples.constData(), int(samples.size()), token);
    if (cancelled()) {
        logOut(
            QStringLiteral("[WhisperRecognizer] Transcription stopped: ") + m_abort->stopReason());
        outcome.error = kWhisperCancelled;
        return outcome;
    }
    if (status != 0) {
        outcome.error
            = QStringLiteral("whisper.cpp could not transcribe the audio (error %1)").arg(status);
        return outcome;
    }

    RecognitionResult result;
    result.language = QString::fromUtf8(whisper_lang_str(whisper_full_lang_id(m_context)));
    const whisper_token endOfText = whisper_token_eot(m_context);
    QByteArray text;
    for (int s = 0, segments = whisper_full_n_segments(m_context); s < segments; ++s) {
        RecognitionSegment segment;
        const QByteArray segmentText = whisper_full_get_segment_text(m_context, s);
        text += segmentText;
        segment.text = QString::fromUtf8(segmentText);
        segment.start = float(whisper_full_get_segment_t0(m_context, s)) / 100.0f;
        segment.end = float(whisper_full_get_segment_t1(m_context, s)) / 100.0f;
        if (options.wordTimestamps) {
            std::vector<Token> tokens;
            for (int t = 0, n = whisper_full_n_tokens(m_context, s); t < n; ++t) {
                const whisper_token_data data = whisper_full_get_token_data(m_context, s, t);
                if (data.id >= endOfText) continue; // special and timestamp tokens
                tokens.push_back(
                    { whisper_full_get_token_text(m_context, s, t), data.t0, data.t1, data.p });
            }
            segment.words = mergeWords(tokens);
        }
        result.segments.append(segment);
    }
    result.text = QString::fromUtf8(text);
    outcome.results.append(result);
    return outcome;
}

QCoro::Task<RecognitionOutcome> WhisperRecognizer::transcribe(
    QList<float> samples, DecodingOptions options)
{
    auto self = shared_from_this();
    // Started before the co_await: g++ 12 destroys a capturing lambda's captures twice when
    // the lambda sits in the co_await expression.
    auto work = QtConcurrent::run([self, samples = std::move(samples), options] {
        return self->transcribeNow(samples, options);
    });
    co_return co_await work;
}

QList<RecognizedWord> WhisperRecognizer::mergeWords(const std::vector<Token>& tokens)
{
    QList<RecognizedWord> words;
    QByteArray word;
    qint64 start = 0, end = 0;
    float probabilitySum = 0;
    int count = 0;
    auto finish = [&] {
        // Bytes are joined before decoding: one character can span two tokens.
        const QString text = QString::fromUtf8(word).trimmed();
        if (!text.isEmpty()) {
            words.append({ text, float(start) / 100.0f, float(std::max(start, end)) / 100.0f,
                probabilitySum / float(count) });
        }
        word.clear();
        probabilitySum = 0;
        count = 0;
    };
    for (const Token& token : tokens) {
        if (token.text.isEmpty()) continue;
        if (token.text.startsWith(' ') || count == 0) {
            if (count > 0) finish();
            start = token.start;
        }
        word += token.text;
        end = token.end;
        probabilitySum += token.probability;
        ++count;
    }
    if (count > 0) finish();
    return words;
}

} // namespace platform
