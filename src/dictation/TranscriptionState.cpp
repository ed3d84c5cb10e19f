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
