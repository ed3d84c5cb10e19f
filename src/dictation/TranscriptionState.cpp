/*
 * Builds the states that carry a payload by filling the one field that matches their kind, and
 * formats any state as a short log string.
 */
#include "dictation/TranscriptionState.h"

TranscriptionState TranscriptionState::streaming(const QString& partial)
{
    TranscriptionState state(Kind::streaming);
    state.m_partial = partial;
    return state;
}

TranscriptionState TranscriptionState::completed(const TranscriptionResult& result)
{
    TranscriptionState state(Kind::completed);
    state.m_result = result;
    return state;
}

TranscriptionState TranscriptionState::error(const TranscriptionError& error)
{
    TranscriptionState state(Kind::error);
    state.m_error = error;
    return state;
}

QString TranscriptionState::description() const
{
    switch (m_kind) {
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::recording:
        return QStringLiteral("recording");
    case Kind::processing:
        return QStringLiteral("processing");
    case Kind::streaming:
        // A partial of "hel" gives "streaming(hel)".
        return QStringLiteral("streaming(%1)").arg(m_partial);
    case Kind::completed:
        // Without a held result the output is "completed()", and an error state without an error
        // likewise gives "error()".
        return QStringLiteral("completed(%1)").arg(m_result ? m_result->text : QString());
    case Kind::error:
        return QStringLiteral("error(%1)").arg(m_error ? m_error->errorDescription() : QString());
    }
    // Reached only for a kind outside the enum, and returns an empty string.
    return {};
}
