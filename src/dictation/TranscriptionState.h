/*
 * A value for the dictation's phase: a kind and three payload slots, of which each factory fills
 * at most one (streaming the partial text, completed the result, error the error). The constructor
 * from a kind is private, so states come only from the factories or from default construction,
 * which gives idle. The defaulted equality compares all four fields, so two completed states
 * differ when their results do.
 */
#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "dictation/TranscriptionError.h"
#include "history/TranscriptionResult.h"

// The dictation state that the view model publishes and everything else observes.
class TranscriptionState
{
public:
    enum class Kind { idle, recording, processing, streaming, completed, error };

    TranscriptionState() = default;
    static TranscriptionState idle() { return TranscriptionState(Kind::idle); }
    static TranscriptionState recording() { return TranscriptionState(Kind::recording); }
    static TranscriptionState processing() { return TranscriptionState(Kind::processing); }
    static TranscriptionState streaming(const QString& partial);
    static TranscriptionState completed(const TranscriptionResult& result);
    static TranscriptionState error(const TranscriptionError& error);

    Kind kind() const { return m_kind; }
    bool isIdle() const { return m_kind == Kind::idle; }
    bool isRecording() const { return m_kind == Kind::recording; }
    bool isProcessing() const { return m_kind == Kind::processing; }
    bool isCompleted() const { return m_kind == Kind::completed; }
    bool isError() const { return m_kind == Kind::error; }

    // The case name, with the payload in parentheses for streaming, completed and error.
    QString description() const;

    // Empty unless the state came from streaming().
    QString partial() const { return m_partial; }
    // Holds a value only for a state built by completed(), and errorValue() likewise holds one
    // only after error().
    const std::optional<TranscriptionResult>& result() const { return m_result; }
    const std::optional<TranscriptionError>& errorValue() const { return m_error; }

    friend bool operator==(const TranscriptionState&, const TranscriptionState&) = default;

private:
    explicit TranscriptionState(Kind kind)
        : m_kind(kind)
    { }
    Kind m_kind = Kind::idle;
    QString m_partial;
    std::optional<TranscriptionResult> m_result;
    std::optional<TranscriptionError> m_error;
};

Q_DECLARE_METATYPE(TranscriptionState)
