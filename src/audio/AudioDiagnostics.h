#pragma once

#include <QCoroTask>

#include "audio/AudioDiagnosticResult.h"
#include "audio/AudioQuickCheck.h"

// The full audio diagnostic run beside the quick check and its fixes, as the Sound page's
// diagnostics card uses them; the diagnostic service provides all three.
class AudioDiagnostics : public AudioQuickCheck
{
public:
    // Never fails: every problem is a finding of the result.
    virtual QCoro::Task<AudioDiagnosticResult> runDiagnostics() = 0;
};
