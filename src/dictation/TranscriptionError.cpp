/*
 * Turns each error kind into the message shown to the user: the three failure kinds put their
 * detail after a fixed prefix, e.g. modelLoadFailed("disk full") gives "Failed to load model: disk
 * full", and the other kinds return fixed text.
 */
#include "dictation/TranscriptionError.h"

#include "desktop/LinuxWording.h"

QString TranscriptionError::errorDescription() const
{
    switch (m_kind) {
    case Kind::modelLoadFailed:
        return QStringLiteral("Failed to load model: ") + m_detail;
    case Kind::audioCaptureFailed:
        return QStringLiteral("Audio capture failed: ") + m_detail;
    case Kind::transcriptionFailed:
        return QStringLiteral("Transcription failed: ") + m_detail;
    case Kind::microphoneNotAvailable:
        return QStringLiteral("Microphone not available");
    case Kind::microphonePermissionDenied:
        return LinuxWording::text(
            u"Microphone access denied. Please grant permission in System Settings.");
    case Kind::modelNotLoaded:
        return QStringLiteral("Whisper model not loaded");
    case Kind::cancelled:
        return QStringLiteral("Transcription cancelled");
    case Kind::noAudioData:
        return QStringLiteral("No audio data recorded");
    case Kind::audioTooShort:
        return QStringLiteral("Recording too short");
    case Kind::audioTooLong:
        return QStringLiteral("Recording exceeded maximum length");
    }
    // Reached only when m_kind holds a value that is none of the listed enumerators; the result is
    // then an empty string.
    return {};
}
