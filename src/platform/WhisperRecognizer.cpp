#include "platform/WhisperRecognizer.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtConcurrent>

#include <QCoroFuture>
#include <whisper.h>

#include "platform/CpuCompetition.h"
#include "platform/CpuTopology.h"
#include "platform/WhisperModelFile.h"

namespace platform {
namespace {

// whisper.cpp reports why a load failed only through its log; keep the last error line of
// each thread so that the user sees the reason.
thread_local QByteArray t_lastError;

void logFromWhisper(ggml_log_level level, const char* text, void*)
{
    std::fputs(text, stderr);
    if (level == GGML_LOG_LEVEL_ERROR) t_lastError = QByteArray(text).trimmed();
}

void installLog()
{
    static std::once_flag once;
    std::call_once(once, [] { whisper_log_set(logFromWhisper, nullptr); });
}

bool abortRequested(void* token)
{
    return static_cast<const CancelToken*>(token)->isCancelled();
}

constexpr int kSampleRate = 16000;

} // namespace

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
    const QString& path, const LoadOptions& options, QString* error)
{
    installLog();
    if (const QString problem = WhisperModelFile::check(path); !problem.isEmpty()) {
        *error = problem;
        return {};
    }
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = options.useGPU;
    // Measured: 1.2-1.5x faster and ~70 MB less memory on CPU.
    params.flash_attn = true;
    t_lastError.clear();
    whisper_context* context = nullptr;
    try {
        context = whisper_init_from_file_with_params(QFile::encodeName(path).constData(), params);
    } catch (const std::exception& exception) {
        t_lastError = exception.what();
    }
    if (!context) {
        *error = QStringLiteral("whisper.cpp could not load the model")
            + (t_lastError.isEmpty() ? QString()
                                     : QStringLiteral(" (%1)").arg(QString::fromUtf8(t_lastError)));
        return {};
    }
    return std::shared_ptr<WhisperRecognizer>(new WhisperRecognizer(context, options));
}

WhisperRecognizer::WhisperRecognizer(whisper_context* context, const LoadOptions& options)
    : m_context(context)
    , m_threads(std::max(0, options.threads))
    , m_readCompetition(options.readCompetition ? options.readCompetition : readCpuCompetition)
{ }

WhisperRecognizer::~WhisperRecognizer()
{
    // The reading holds nothing of this object; it ends on its own.
    whisper_free(m_context);
}

bool WhisperRecognizer::warmUp(const CancelToken* token, QString* error)
{
    std::lock_guard lock(m_mutex);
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
    if (token) {
        params.abort_callback = abortRequested;
        params.abort_callback_user_data = const_cast<CancelToken*>(token);
    }
    const int status = whisper_full(m_context, params, silence.data(), int(silence.size()));
    if (token && token->isCancelled()) {
        *error = QStringLiteral("cancelled");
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
    if (token) {
        params.abort_callback = abortRequested;
        params.abort_callback_user_data = const_cast<CancelToken*>(token);
    }

    RecognitionOutcome outcome;
    const int status = whisper_full(m_context, params, samples.constData(), int(samples.size()));
    if (token && token->isCancelled()) {
        outcome.error = QStringLiteral("cancelled");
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
