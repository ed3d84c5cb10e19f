#pragma once

#include <QMetaType>
#include <QString>

// The failures of an AI clean-up request, each with the text shown as the last error.
class AIError
{
public:
    enum class Kind {
        httpError,
        apiError,
        noAPIKey,
        invalidResponse,
        parseError,
        ollamaNotRunning
    };

    static AIError httpError(int statusCode) { return { Kind::httpError, statusCode, {} }; }
    static AIError apiError(const QString& message) { return { Kind::apiError, 0, message }; }
    static AIError noAPIKey() { return { Kind::noAPIKey, 0, {} }; }
    // `reason` says what was wrong with the reply; it follows the description when given.
    static AIError invalidResponse(const QString& reason = {})
    {
        return { Kind::invalidResponse, 0, reason };
    }
    static AIError parseError() { return { Kind::parseError, 0, {} }; }
    static AIError ollamaNotRunning() { return { Kind::ollamaNotRunning, 0, {} }; }

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }
    QString message() const { return m_message; }
    QString errorDescription() const;

    friend bool operator==(const AIError&, const AIError&) = default;

private:
    AIError(Kind kind, int statusCode, const QString& message)
        : m_kind(kind)
        , m_statusCode(statusCode)
        , m_message(message)
    { }
    Kind m_kind;
    int m_statusCode;
    QString m_message;
};
