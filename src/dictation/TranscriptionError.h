/*
 * A small value type for the dictation's errors: a kind plus a detail string. The two-argument
 * constructor is private, so apart from default construction the static factories are the only way
 * to build one, and only the three failure factories store a detail. isCancelledLoad reuses the
 * message text from the .cpp to recognize a cancelled load, and Q_DECLARE_METATYPE lets QVariant
 * carry the type.
 */
#pragma once

#include <QMetaType>
#include <QString>

// The dictation's errors, each with the text shown to the user.
class TranscriptionError
{
public:
    enum class Kind {
        modelLoadFailed,
        audioCaptureFailed,
        transcriptionFailed,
        microphoneNotAvailable,
        microphonePermissionDenied,
        modelNotLoaded,
        cancelled,
        noAudioData,
        audioTooShort,
        audioTooLong,
    };

    TranscriptionError() = default;
    static TranscriptionError modelLoadFailed(const QString& detail)
    {
        return { Kind::modelLoadFailed, detail };
    }
    static TranscriptionError audioCaptureFailed(const QString& detail)
    {
        return { Kind::audioCaptureFailed, detail };
    }
    static TranscriptionError transcriptionFailed(const QString& detail)
    {
        return { Kind::transcriptionFailed, detail };
    }
    static TranscriptionError microphoneNotAvailable()
    {
        return { Kind::microphoneNotAvailable, {} };
    }
    static TranscriptionError microphonePermissionDenied()
    {
        return { Kind::microphonePermissionDenied, {} };
    }
    static TranscriptionError modelNotLoaded() { return { Kind::modelNotLoaded, {} }; }
    static TranscriptionError cancelled() { return { Kind::cancelled, {} }; }
    static TranscriptionError noAudioData() { return { Kind::noAudioData, {} }; }
    static TranscriptionError audioTooShort() { return { Kind::audioTooShort, {} }; }
    static TranscriptionError audioTooLong() { return { Kind::audioTooLong, {} }; }

    Kind kind() const { return m_kind; }
    // The detail text of the three cases that carry one; empty otherwise.
    QString detail() const { return m_detail; }
    QString errorDescription() const;
    // A model load that ended because it was cancelled: the user's doing, no failure.
    bool isCancelledLoad() const
    {
        // The match is exact: modelLoadFailed("Transcription cancelled") gives true, a detail with
        // an extra period gives false, and cancelled() itself gives false because its kind
        // differs.
        return m_kind == Kind::modelLoadFailed && m_detail == cancelled().errorDescription();
    }

    // Compares kind and detail, so two modelLoadFailed errors with different details are unequal.
    friend bool operator==(const TranscriptionError&, const TranscriptionError&) = default;

private:
    TranscriptionError(Kind kind, const QString& detail)
        : m_kind(kind)
        , m_detail(detail)
    { }
    // This is what a default-constructed error holds, together with an empty detail.
    Kind m_kind = Kind::modelNotLoaded;
    QString m_detail;
};

Q_DECLARE_METATYPE(TranscriptionError)
