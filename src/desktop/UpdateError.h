#pragma once

#include <QString>

// Why a look at the release feed failed.
class UpdateError
{
public:
    enum class Kind {
        invalidURL,
        networkError,
        parseError,
        transport, // the HTTP client's own failure (refused, time-out, TLS...)
        decoding, // the feed document is not a valid release
    };

    static UpdateError invalidURL() { return UpdateError(Kind::invalidURL, {}, {}); }
    static UpdateError networkError() { return UpdateError(Kind::networkError, {}, {}); }
    static UpdateError transport(const QString& code, const QString& description)
    {
        return UpdateError(Kind::transport, code, description);
    }
    static UpdateError decoding(const QString& description)
    {
        return UpdateError(Kind::decoding, {}, description);
    }

    Kind kind() const { return m_kind; }
    // The text the user is shown.
    QString errorDescription() const;
    // The form in log lines: the case name, with the details of a transport or decoding error.
    QString plainText() const;

private:
    UpdateError(Kind kind, QString code, QString description)
        : m_kind(kind)
        , m_code(std::move(code))
        , m_description(std::move(description))
    { }

    Kind m_kind;
    QString m_code;
    QString m_description;
};
