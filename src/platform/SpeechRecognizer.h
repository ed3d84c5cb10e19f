#pragma once

#include <optional>

#include <QList>
#include <QString>

#include <QCoroTask>

#include "platform/DecodingOptions.h"
#include "platform/RecognitionResult.h"

namespace platform {

struct RecognitionOutcome
{
    QList<RecognitionResult> results;
    // Set when the transcription failed; what the user is told.
    std::optional<QString> error;
};

// A loaded speech model, ready to transcribe.
class SpeechRecognizer
{
public:
    virtual ~SpeechRecognizer() = default;
    // A recording has started: work that needs no audio can be done while the user speaks.
    virtual void prepare() { }
    // 16 kHz mono samples. The work runs off the calling thread; the caller keeps the
    // recogniser alive until the task ends.
    virtual QCoro::Task<RecognitionOutcome> transcribe(
        QList<float> samples, DecodingOptions options)
        = 0;
};

} // namespace platform
