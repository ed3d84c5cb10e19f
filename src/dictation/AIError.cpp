/*
 * Gives each AI clean-up failure its display text. Only httpError, apiError and invalidResponse
 * with a reason carry details; for example, httpError(429) reads "HTTP error: 429".
 */
#include "dictation/AIError.h"

QString AIError::errorDescription() const
{
    switch (m_kind) {
    case Kind::httpError:
        return QStringLiteral("HTTP error: ") + QString::number(m_statusCode);
    case Kind::apiError:
        return QStringLiteral("API error: ") + m_message;
    case Kind::noAPIKey:
        return QStringLiteral("No API key configured");
    case Kind::invalidResponse:
        // Without a reason the message is empty, and the text ends with no colon.
        if (m_message.isEmpty()) return QStringLiteral("Invalid response from AI service");
        return QStringLiteral("Invalid response from AI service: ") + m_message;
    case Kind::parseError:
        return QStringLiteral("Failed to parse AI response");
    case Kind::ollamaNotRunning:
        return QStringLiteral("Ollama is not running. Start it with 'ollama serve'");
    }
    return {};
}
