/*
 * Cleans up dictated text through a language model and falls back to the local text rules.
 * processText reads the provider from the settings and awaits improveWithClaude or
 * improveWithOllama. Each builds a JSON request for send, which bounds the reply's size and total
 * time and returns either a status and body or a transport error. A Reply holds cleaned text or an
 * error description; on an error processText records it as lastError and returns the locally
 * improved text. checkOllamaAvailability keeps the availability flag, problem text and model list
 * that improveWithOllama reads.
 */
#include "dictation/AIService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "dictation/TextProcessor.h"
#include "settings/UserSettings.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/ReplyFinished.h"
#include "platform/ReplySizeLimit.h"

namespace {

const QString kTimedOut = QStringLiteral("The request timed out.");

// A Reply carries either text or an error description; a failure built from an AIError also keeps
// the error itself.
AIService::Reply success(const QString& text)
{
    return { text, std::nullopt, QString() };
}

AIService::Reply failure(const AIError& error)
{
    return { std::nullopt, error, error.errorDescription() };
}

// For a transport failure, which has no AIError kind: the system's own words become the
// description.
AIService::Reply failure(const QString& systemDescription)
{
    return { std::nullopt, std::nullopt, systemDescription };
}

// A 200 whose body is no JSON: the JSON reader's words alone ("illegal value") say nothing
// about where they come from.
AIService::Reply notJson(const QJsonParseError& error)
{
    // For example, a body of plain text gives "Invalid response from AI service: the reply is not
    // JSON (illegal value)".
    return failure(AIError::invalidResponse(
        QStringLiteral("the reply is not JSON (") + error.errorString() + u')'));
}

// A reply made only of white space is no clean-up: the local rules do better.
AIService::Reply trimmedReply(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return failure(AIError::invalidResponse());
    return success(trimmed);
}

// For the log only: each name is quoted, with its backslashes and quotes escaped, so a and x"y
// print as ["a", "x\"y"].
QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (QString name : names) {
        name.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        quoted.append(u'"' + name + u'"');
    }
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

} // namespace

AIService::Endpoints AIService::Endpoints::product()
{
    return { QUrl(QStringLiteral("http://127.0.0.1:11434")),
        QUrl(QStringLiteral("https://api.anthropic.com")) };
}

AIService::AIService(UserSettings& settings, QNetworkAccessManager& network, platform::Clock& clock,
    const Endpoints& endpoints, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_network(network)
    , m_clock(clock)
    , m_endpoints(endpoints)
{
    // No check here: the service is built at launch for every user, and the local server is
    // asked only once a clean-up needs it or the settings ask for a check.
}

AIService& AIService::shared()
{
    // Built once on first use with its own network manager; neither is deleted, so both live as
    // long as the process.
    static AIService* service = [] {
        auto* network = new QNetworkAccessManager;
        return new AIService(UserSettings::shared(), *network, platform::Clock::system());
    }();
    return *service;
}

QUrl AIService::ollamaEndpoint() const
{
    // The path is absolute and replaces any path on the base: a base ending in /x/ still gives
    // /api/generate at the host's root.
    return m_endpoints.ollamaBase.resolved(QUrl(QStringLiteral("/api/generate")));
}

QUrl AIService::ollamaTagsEndpoint() const
{
    return m_endpoints.ollamaBase.resolved(QUrl(QStringLiteral("/api/tags")));
}

QUrl AIService::claudeEndpoint() const
{
    return m_endpoints.claudeBase.resolved(QUrl(QStringLiteral("/v1/messages")));
}

// Sends a POST when a body is given and a GET otherwise, then waits for the reply to finish or the
// deadline. The outcome has a status and body only when the server answered and the body decoded
// within the size limit; otherwise transportError says why, and nothingAnswered marks a refused
// connection or an unknown host.
QCoro::Task<AIService::HttpOutcome> AIService::send(
    QNetworkRequest request, std::optional<QByteArray> body, std::chrono::milliseconds timeout)
{
    platform::ReplySizeLimit::askUncompressed(request);
    QNetworkReply* reply = body ? m_network.post(request, *body) : m_network.get(request);
    // Owned by the service: if the service goes first, the reply goes with it and this
    // coroutine is never resumed on a dead object.
    reply->setParent(this);
    auto* sizeLimit = new platform::ReplySizeLimit(reply);
    // A total time-out: the request is aborted at the deadline even while data trickles in.
    bool timedOut = false;
    platform::Ticker* deadline = m_clock.createTicker(reply).release();
    connect(deadline, &platform::Ticker::tick, reply, [reply, deadline, &timedOut] {
        // Stopped first, so one deadline aborts the reply only once.
        deadline->stop();
        timedOut = true;
        reply->abort();
    });
    deadline->start(timeout);
    co_await platform::ReplyFinished { reply };
    deadline->stop();

    HttpOutcome outcome;
    // An HTTP status means the server answered, whatever QNetworkReply::error() says about a
    // 4xx or 5xx; but a body cut off or garbled on its way is no answer, status or not.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Qt numbers its content, protocol and server errors from ContentAccessDenied upward; such an
    // error with a 4xx or 5xx status is the server's answer. A 404, for example, arrives as
    // ContentNotFoundError and is returned with status 404 and its body.
    const bool statusError
        = status.isValid() && status.toInt() >= 400 && error >= QNetworkReply::ContentAccessDenied;
    // Tested first, since the abort leaves a cancellation error that would otherwise be reported
    // instead.
    if (timedOut) {
        outcome.transportError = kTimedOut;
    } else if (sizeLimit->exceeded()) {
        outcome.transportError = sizeLimit->description();
    } else if (error != QNetworkReply::NoError && !statusError) {
        outcome.transportError = reply->errorString();
        // Only these two count as nothing listening; checkOllamaAvailability turns them into "not
        // running".
        outcome.nothingAnswered = error == QNetworkReply::ConnectionRefusedError
            || error == QNetworkReply::HostNotFoundError;
    } else if (!status.isValid()) {
        outcome.transportError = reply->errorString();
    } else {
        // The size limit decodes the body; when it cannot, its error text becomes the transport
        // error.
        platform::DecodedContent content = sizeLimit->body();
        if (content.body) {
            outcome.status = status.toInt();
            outcome.body = *content.body;
        } else {
            outcome.transportError = content.error;
        }
    }
    reply->deleteLater();
    co_return outcome;
}

// Asks the tags endpoint whether the local server answers. With no answer it is unavailable, and
// the problem text stays empty when nothing listened. A status other than 200 also makes it
// unavailable, with the HTTP error text. A 200 makes it available, and a well-formed model list
// replaces availableModels.
QCoro::Task<> AIService::checkOllamaAvailability()
{
    QNetworkRequest request(ollamaTagsEndpoint());
    const HttpOutcome outcome = co_await send(request, std::nullopt, availabilityTimeout);
    if (!outcome.status) {
        platform::logOut(
            QStringLiteral("[AIService] Ollama not available: ") + outcome.transportError);
        // Nothing listening is "not running"; anything else is said as it is.
        m_ollamaProblem = outcome.nothingAnswered ? QString() : outcome.transportError;
        setOllamaAvailable(false);
        co_return;
    }
    if (*outcome.status != 200) {
        m_ollamaProblem = AIError::httpError(*outcome.status).errorDescription();
        setOllamaAvailable(false);
        co_return;
    }
    m_ollamaProblem.clear();
    setOllamaAvailable(true);

    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(outcome.body, &parseError);
    // Availability is already set by now; a malformed body only leaves the model list as it was.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) co_return;
    const QJsonValue models = doc.object().value(QStringLiteral("models"));
    if (!models.isArray()) co_return;
    QStringList names;
    for (const QJsonValue& model : models.toArray()) {
        // One entry that is not an object keeps the whole list unchanged; an object without a
        // string name is simply left out.
        if (!model.isObject()) co_return;
        const QJsonValue name = model.toObject().value(QStringLiteral("name"));
        if (name.isString()) names.append(name.toString());
    }
    setAvailableModels(names);
    platform::logOut(
        QStringLiteral("[AIService] Ollama available with models: ") + quotedList(names));
}

QCoro::Task<QString> AIService::processText(QString text)
{
    // Empty text comes back as it is, with no flag or error touched.
    if (text.isEmpty()) co_return text;
    setProcessing(true);
    // Cleared at the start, so lastError describes only this run.
    setLastError(std::nullopt);

    Reply reply;
    if (m_settings.aiProvider() == AIProvider::claude) {
        const std::optional<QString> key = m_settings.claudeAPIKey();
        // A missing or empty key is no error: the local rules answer and lastError stays clear.
        if (!key || key->isEmpty()) {
            platform::logOut(
                QStringLiteral("[AIService] No Claude API key configured, using local processing"));
            const QString result = TextProcessor::applyLocalImprovementRules(text);
            setProcessing(false);
            co_return result;
        }
        reply = co_await improveWithClaude(text, *key);
    } else {
        reply = co_await improveWithOllama(text);
    }

    if (reply.text) {
        setProcessing(false);
        co_return *reply.text;
    }
    platform::logOut(QStringLiteral("[AIService] Error: ") + reply.errorDescription);
    // Every failed clean-up is recorded and then answered by the local rules, so the caller always
    // gets text.
    setLastError(reply.errorDescription);
    const QString result = TextProcessor::applyLocalImprovementRules(text);
    setProcessing(false);
    co_return result;
}

QCoro::Task<AIService::Reply> AIService::improveWithOllama(QString text)
{
    // The last check may predate the server's start: look once more before giving up.
    if (!m_isOllamaAvailable) co_await checkOllamaAvailability();
    if (!m_isOllamaAvailable) {
        // An empty problem means nothing listened, which is shown as the ollama serve hint;
        // otherwise the recorded problem is shown.
        if (m_ollamaProblem.isEmpty()) co_return failure(AIError::ollamaNotRunning());
        co_return failure(QStringLiteral("Ollama check failed: ") + m_ollamaProblem);
    }

    QNetworkRequest request(ollamaEndpoint());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // With stream false, a single JSON object comes back, and its response field holds the whole
    // answer parsed below.
    const QJsonObject body {
        { QStringLiteral("model"), rawValue(m_settings.ollamaModel()) },
        { QStringLiteral("prompt"), cleanupPrompt + text },
        { QStringLiteral("stream"), false },
        { QStringLiteral("options"),
            QJsonObject {
                { QStringLiteral("temperature"), 0.3 }, { QStringLiteral("num_predict"), 1024 } } },
    };
    const HttpOutcome outcome
        = co_await send(request, QJsonDocument(body).toJson(QJsonDocument::Compact), ollamaTimeout);
    if (!outcome.status) co_return failure(outcome.transportError);
    if (*outcome.status != 200) co_return failure(AIError::httpError(*outcome.status));

    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(outcome.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) co_return notJson(parseError);
    const QJsonValue response = doc.object().value(QStringLiteral("response"));
    // A body that is JSON but no object, or that lacks a string response, is a parseError.
    if (!doc.isObject() || !response.isString()) co_return failure(AIError::parseError());
    co_return trimmedReply(response.toString());
}

QCoro::Task<AIService::Reply> AIService::improveWithClaude(QString text, QString apiKey)
{
    QNetworkRequest request(claudeEndpoint());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("x-api-key", apiKey.toUtf8());
    request.setRawHeader("anthropic-version", "2023-06-01");
    // The key goes only to the messages API's own origin, never to where a redirect points.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    const QJsonObject body {
        { QStringLiteral("model"), claudeModel },
        { QStringLiteral("max_tokens"), 1024 },
        { QStringLiteral("messages"),
            QJsonArray { QJsonObject { { QStringLiteral("role"), QStringLiteral("user") },
                { QStringLiteral("content"), cleanupPrompt + text } } } },
    };
    const HttpOutcome outcome
        = co_await send(request, QJsonDocument(body).toJson(QJsonDocument::Compact), claudeTimeout);
    if (!outcome.status) co_return failure(outcome.transportError);

    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(outcome.body, &parseError);
    // The body is parsed before the status is checked so an error reply can be read:
    // {"error":{"message":"..."}} becomes apiError with that message, and anything else becomes
    // httpError with the status.
    if (*outcome.status != 200) {
        const QJsonValue error = doc.object().value(QStringLiteral("error"));
        const QJsonValue message = error.toObject().value(QStringLiteral("message"));
        if (parseError.error == QJsonParseError::NoError && doc.isObject() && error.isObject()
            && message.isString())
            co_return failure(AIError::apiError(message.toString()));
        co_return failure(AIError::httpError(*outcome.status));
    }
    if (parseError.error != QJsonParseError::NoError) co_return notJson(parseError);
    const QJsonValue content = doc.object().value(QStringLiteral("content"));
    // content must be a non-empty array of objects; only the first block's text is used.
    if (!doc.isObject() || !content.isArray() || content.toArray().isEmpty())
        co_return failure(AIError::parseError());
    for (const QJsonValue& block : content.toArray())
        if (!block.isObject()) co_return failure(AIError::parseError());
    const QJsonValue firstText = content.toArray().first().toObject().value(QStringLiteral("text"));
    if (!firstText.isString()) co_return failure(AIError::parseError());
    co_return trimmedReply(firstText.toString());
}

// Each of these setters emits only on a real change; setLastError compares optionals, so clearing
// an error that is already clear emits nothing.
void AIService::setProcessing(bool value)
{
    if (m_isProcessing == value) return;
    m_isProcessing = value;
    emit isProcessingChanged(value);
}

void AIService::setLastError(const std::optional<QString>& value)
{
    if (m_lastError == value) return;
    m_lastError = value;
    emit lastErrorChanged(value);
}

void AIService::setOllamaAvailable(bool value)
{
    if (m_isOllamaAvailable == value) return;
    m_isOllamaAvailable = value;
    emit isOllamaAvailableChanged(value);
}

void AIService::setAvailableModels(const QStringList& value)
{
    if (m_availableModels == value) return;
    m_availableModels = value;
    emit availableModelsChanged(value);
}
