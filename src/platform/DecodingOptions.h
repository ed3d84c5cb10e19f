#pragma once

#include <optional>

#include <QList>
#include <QString>

namespace platform {

// How a recogniser decodes. The defaults are the values the dictation uses; each recogniser
// documents which of them it can honour.
struct DecodingOptions
{
    enum class Task { transcribe, translate };
    enum class ChunkingStrategy { none };

    bool verbose = false;
    Task task = Task::transcribe;
    // None: the recogniser detects the language.
    std::optional<QString> language;
    double temperature = 0.0;
    double temperatureIncrementOnFallback = 0.2;
    int temperatureFallbackCount = 2;
    int sampleLength = 224;
    int topK = 5;
    bool usePrefillPrompt = true;
    bool usePrefillCache = true;
    std::optional<bool> detectLanguage;
    bool skipSpecialTokens = true;
    bool withoutTimestamps = false;
    bool wordTimestamps = true;
    std::optional<double> maxInitialTimestamp;
    std::optional<int> maxWindowSeek;
    QList<double> clipTimestamps;
    double windowClipTime = 1.0;
    std::optional<QList<int>> promptTokens;
    std::optional<QList<int>> prefixTokens;
    bool suppressBlank = true;
    QList<int> suppressTokens;
    std::optional<double> compressionRatioThreshold = 2.4;
    std::optional<double> logProbThreshold = -1.0;
    std::optional<double> firstTokenLogProbThreshold;
    std::optional<double> noSpeechThreshold = 0.6;
    int concurrentWorkerCount = 0;
    ChunkingStrategy chunkingStrategy = ChunkingStrategy::none;
};

} // namespace platform
