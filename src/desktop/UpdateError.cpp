/*
 * Turns an update-check failure into text. errorDescription gives the alert wording: fixed text
 * for the first three kinds, the stored description for transport and decoding. plainText gives
 * the form written to the log.
 */
#include "desktop/UpdateError.h"

QString UpdateError::errorDescription() const
{
    switch (m_kind) {
    case Kind::invalidURL:
        return QStringLiteral("Invalid update URL");
    case Kind::networkError:
        return QStringLiteral("Network error occurred");
    case Kind::parseError:
        return QStringLiteral("Failed to parse update information");
    case Kind::transport:
    case Kind::decoding:
        return m_description;
    }
    return {};
}

QString UpdateError::plainText() const
{
    switch (m_kind) {
    case Kind::invalidURL:
        return QStringLiteral("invalidURL");
    case Kind::networkError:
        return QStringLiteral("networkError");
    case Kind::parseError:
        return QStringLiteral("parseError");
    case Kind::transport:
        // For example, code "TimeoutError" with "The request timed out." reads
        // transportError(TimeoutError: "The request timed out.").
        return QStringLiteral("transportError(%1: \"%2\")").arg(m_code, m_description);
    case Kind::decoding:
        return QStringLiteral("decodingError(\"%1\")").arg(m_description);
    }
    return {};
}
