#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include "dictation/AIError.h"

class QNetworkAccessManager;
class UserSettings;
namespace platform {
class Clock;
}

// The optional AI clean-up of a transcript through a local Ollama server or the Claude
// messages API. It always returns a text: when no request can be made or one fails, the
// transcript goes through the local improvement rules instead.
class AIService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool isOllamaAvailable READ isOllamaAvailable NOTIFY isOllamaAvailableChanged)
    Q_PROPERTY(QStringList availableModels READ availableModels NOTIFY availableModelsChanged)
public:
    // Where the two services live. The product's addresses are fixed; tests point both at
    // loopback servers.
    struct Endpoints
    {
        QUrl ollamaBase;
        QUrl claudeBase;
        static Endpoints product();
    };

    // What one provider request gave: the reply's text, or why it failed.
    struct Reply
    {
        std::optional<QString> text;
        // Set when the failure is one of AIError's cases; transport failures carry only
        // their own description.
        std::optional<AIError> error;
        QString errorDescription;
    };

    static inline const QString cleanupPrompt
        = QStringLiteral("Clean up this transcribed speech. Make minimal changes:\n"
                         "- Fix capitalization and punctuation\n"
                         "- Fix obvious typos or misheard words\n"
                         "- Keep the same meaning and tone\n"
                         "- Don't add or remove content\n"
                         "- Don't make it formal if it's casual\n"
                         "- Output ONLY the cleaned text, nothing else\n"
                         "\n"
                         "Text: ");
    static inline const QString claudeModel = QStringLiteral("claude-3-haiku-20240307");
    static constexpr std::chrono::milliseconds availabilityTimeout { 5000 };
    static constexpr std::chrono::milliseconds ollamaTimeout { 60000 };
    static constexpr std::chrono::milliseconds claudeTimeout { 30000 };

    // Starts one availability check of the local server.
    AIService(UserSettings& settings, QNetworkAccessManager& network, platform::Clock& clock,
        const Endpoints& endpoints = Endpoints::product(), QObject* parent = nullptr);
    static AIService& shared();

    bool isProcessing() const { return m_isProcessing; }
    std::optional<QString> lastError() const { return m_lastError; }
    bool isOllamaAvailable() const { return m_isOllamaAvailable; }
    QStringList availableModels() const { return m_availableModels; }

    QUrl ollamaEndpoint() const;
    QUrl ollamaTagsEndpoint() const;
    QUrl claudeEndpoint() const;

    QCoro::Task<> checkOllamaAvailability();
    QCoro::Task<QString> processText(QString text);
    QCoro::Task<Reply> improveWithOllama(QString text);
    QCoro::Task<Reply> improveWithClaude(QString text, QString apiKey);

signals:
    void isProcessingChanged(bool value);
    void lastErrorChanged(const std::optional<QString>& value);
    void isOllamaAvailableChanged(bool value);
    void availableModelsChanged(const QStringList& value);

private:
    struct HttpOutcome
    {
        // None when no HTTP response arrived (refused, reset, timed out).
        std::optional<int> status;
        QByteArray body;
        QString transportError;
        // Nothing listens at the address (refused, no such host).
        bool nothingAnswered = false;
    };
    // A GET without a body, a POST with one.
    QCoro::Task<HttpOutcome> send(
        QNetworkRequest request, std::optional<QByteArray> body, std::chrono::milliseconds timeout);
    void setProcessing(bool value);
    void setLastError(const std::optional<QString>& value);
    void setOllamaAvailable(bool value);
    void setAvailableModels(const QStringList& value);

    UserSettings& m_settings;
    QNetworkAccessManager& m_network;
    platform::Clock& m_clock;
    Endpoints m_endpoints;
    bool m_isProcessing = false;
    std::optional<QString> m_lastError;
    bool m_isOllamaAvailable = false;
    // Why the last availability check failed when something did answer; empty when nothing
    // listens (Ollama is not running) or the check passed.
    QString m_ollamaProblem;
    QStringList m_availableModels;
};
