/*
 * Turns a capture failure cause into the advice and the reason shown to the user. Both functions
 * are plain switches on the cause and keep no state.
 */
#include "audio/CaptureStartAdvice.h"

QString captureStartAdvice(platform::AudioCapture::Failure cause)
{
    using Failure = platform::AudioCapture::Failure;
    // Failure::none and Failure::other break out of the switch to the shared advice after it, and
    // so does any cause without a case of its own.
    switch (cause) {
    case Failure::serverUnreachable:
        return QStringLiteral("Start the sound server (PulseAudio or PipeWire), then try again.");
    case Failure::serverNotAnswering:
    case Failure::serverGone:
        return QStringLiteral("Restart the sound server (PulseAudio or PipeWire), then try again.");
    case Failure::sourceGone:
        return QStringLiteral("Check that the microphone is connected, then try again.");
    case Failure::none:
    case Failure::other:
        break;
    }
    return QStringLiteral("Close other apps using the microphone and try again.");
}

QString captureStartReason(platform::AudioCapture::Failure cause, const QString& error)
{
    if (cause == platform::AudioCapture::Failure::sourceGone)
        return QStringLiteral("the microphone was not found");
    return error;
}
