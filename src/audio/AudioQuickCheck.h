#pragma once

#include <optional>

#include <QCoroTask>

#include "audio/AudioDiagnosticIssue.h"

// The quick audio pre-flight check and its fixes, as the Home page's audio status row uses
// them; the diagnostic service provides them.
class AudioQuickCheck
{
public:
    virtual ~AudioQuickCheck() = default;
    // The most pressing problem, or none when recording can start.
    virtual QCoro::Task<std::optional<AudioDiagnosticIssue>> quickCheck() = 0;
    virtual QCoro::Task<> performFix(AudioDiagnosticIssue::FixAction action) = 0;
};
