#pragma once

#include <memory>

#include <QString>

#include <QCoroTask>

#include "platform/CancelToken.h"
#include "platform/SpeechRecognizer.h"

namespace platform {

struct RecognizerOptions
{
    QString modelName;
    // The only compute-unit choice a CPU build of whisper.cpp has: whether it may use a GPU.
    bool useGPU = true;
    // whisper.cpp logs its loading and timings to stderr whatever this says.
    bool verbose = true;
    // One short inference right after loading, so the first dictation starts warm.
    bool prewarm = true;
    bool download = true;
    // The most a download of this model may bring (0: no bound).
    qint64 maxDownloadBytes = 0;
};

struct RecognizerCreation
{
    // Null when the creation failed or was cancelled.
    std::shared_ptr<SpeechRecognizer> recognizer;
    QString error;
    // The model file is there but the engine refused it: the caller knows which model the
    // user picked and names it.
    bool fileRefused = false;
};

// Makes recognisers for model names: finds the model, downloads it when absent, loads it.
class SpeechRecognizerFactory
{
public:
    virtual ~SpeechRecognizerFactory() = default;
    // A cancelled token ends the creation as soon as it can; the caller checks the token.
    virtual QCoro::Task<RecognizerCreation> create(
        RecognizerOptions options, std::shared_ptr<CancelToken> token)
        = 0;
    // The process is quitting: every creation and recogniser of this kind ends its work at its
    // next step rather than be waited for, and none starts again.
    virtual void stopAll() { }
};

} // namespace platform
