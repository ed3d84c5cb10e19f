#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include "dictation/AIService.h"
#include "settings/UserSettings.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/LocalHttpServer.h"
#include "support/MemorySecretStore.h"
#include "support/LogCapture.h"
#include "support/TempSettings.h"

using namespace std::chrono_literals;
using Response = LocalHttpServer::Response;
Q_DECLARE_METATYPE(LocalHttpServer::Response)

namespace {

// Written out here on purpose, so that a change to the product's prompt shows.
const QString kPrompt = QStringLiteral(
    "Clean up this transcribed speech. Make minimal changes:\n- Fix capitalization and "
    "punctuation\n- Fix obvious typos or misheard words\n- Keep the same meaning and tone\n- "
    "Don't add or remove content\n- Don't make it formal if it's casual\n- Output ONLY the "
    "cleaned text, nothing else\n\nText: ");
const QString kTranscript = QStringLiteral("i dont know  what to do");
// The local rules' version of kTranscript.
const QString kLocal = QStringLiteral("I don't know what to do.");
const QString kKey = QStringLiteral("sk-ant-test-0123456789");

Response json(int status, const QJsonValue& value)
{
    const QByteArray body = value.isObject()
        ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
        : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return Response { status, body, { { "Content-Type", "application/json" } } };
}

Response raw(int status, const QByteArray& body)
{
    return Response { status, body, {} };
}

// A sound reply followed by white space up to `size` bytes: still valid JSON, but far larger
// than any real answer. Announced with its length, or flooded without one.
Response oversized(Response response, qint64 size, bool announced)
{
    if (announced) {
        response.body += QByteArray(size - response.body.size(), ' ');
    } else {
        response.behaviour = Response::Behaviour::flood;
        response.announcedLength = size;
    }
    return response;
}

Response models(const QStringList& names)
{
    QJsonArray list;
    for (const auto& name : names)
        list.append(QJsonObject { { "name", name } });
    return json(200, QJsonObject { { "models", list } });
}

QJsonObject bodyOf(const LocalHttpServer::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// Settings, a fake clock and two loopback servers standing in for Ollama and the messages API.
struct Fixture : TempSettings
{
    QNetworkAccessManager network;
    FakeClock clock;
    LocalHttpServer ollama;
    LocalHttpServer claude;
    // Kept from the start, so that a closed server's address refuses connections.
    QUrl ollamaUrl;
    QUrl claudeUrl;
    std::unique_ptr<AIService> service;

    Fixture()
    {
        ollama.listen();
        claude.listen();
        ollamaUrl = ollama.url();
        claudeUrl = claude.url();
    }
    AIService& build()
    {
        service = std::make_unique<AIService>(
            settings, network, clock, AIService::Endpoints { ollamaUrl, claudeUrl });
        return *service;
    }
    // Builds the service and starts the check its settings ask for, as the first user does.
    AIService& start()
    {
        build();
        service->checkOllamaAvailability();
        return *service;
    }
    // Starts the service and lets its first availability check finish against a running
    // Ollama with one model.
    AIService& startWithOllama()
    {
        ollama.route("GET", "/api/tags", [](const auto&) { return models({ "qwen2.5:3b" }); });
        start();
        if (!QTest::qWaitFor([this] { return service->isOllamaAvailable(); }, 5000))
            qWarning("the first availability check did not succeed");
        return *service;
    }
    void useClaude(const std::optional<QString>& key)
    {
        settings.setAiProvider(AIProvider::claude);
        settings.setClaudeAPIKey(key);
    }
    QString clean(const QString& text) { return QCoro::waitFor(service->processText(text)); }
};

class TestAIService : public QObject
{
    Q_OBJECT
private slots:
    void availability_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("logLine"); // empty: nothing printed

        QJsonArray mixed { QJsonObject { { "name", "llama3.2:1b" } }, QJsonObject { { "name", 5 } },
            QJsonObject { { "model", "x" } }, QJsonObject { { "name", "qwen2.5:3b" } } };
        QTest::newRow("names, others skipped")
            << json(200, QJsonObject { { "models", mixed } }) << true
            << QStringList { "llama3.2:1b", "qwen2.5:3b" }
            << R"([AIService] Ollama available with models: ["llama3.2:1b", "qwen2.5:3b"])";
        QTest::newRow("no models") << models({}) << true << QStringList {}
                                   << "[AIService] Ollama available with models: []";
        QTest::newRow("not JSON keeps the old list")
            << raw(200, "<html>") << true << QStringList { "old" } << "";
        QTest::newRow("models not objects keeps the old list")
            << json(200, QJsonObject { { "models", QJsonArray { 1, 2 } } }) << true
            << QStringList { "old" } << "";
        QTest::newRow("no models member keeps the old list")
            << json(200, QJsonObject { { "version", "0.5" } }) << true << QStringList { "old" }
            << "";
        QTest::newRow("404 is silent") << raw(404, "") << false << QStringList { "old" } << "";
    }
    void availability()
    {
        QFETCH(Response, response);
        QFETCH(bool, available);
        QFETCH(QStringList, models);
        QFETCH(QString, logLine);
        Fixture fx;
        int served = 0;
        fx.ollama.route("GET", "/api/tags",
            [&](const auto&) { return served++ == 0 ? ::models({ "old" }) : response; });
        AIService& service = fx.start();
        QTRY_COMPARE(service.availableModels(), QStringList { "old" });

        LogCapture out;
        QCoro::waitFor(service.checkOllamaAvailability());
        QCOMPARE(service.isOllamaAvailable(), available);
        QCOMPARE(service.availableModels(), models);
        QCOMPARE(out.lines(), logLine.isEmpty() ? QStringList {} : QStringList { logLine });
        QCOMPARE(fx.ollama.requests.last().path, QByteArray("/api/tags"));
    }

    // Built at launch for every user: building it asks nothing and logs nothing. The first
    // clean-up with Ollama checks the server once and then uses it.
    void buildingCostsNothingTheFirstCleanUpChecks()
    {
        Fixture fx;
        fx.ollama.route("GET", "/api/tags", [](const auto&) { return models({ "qwen2.5:3b" }); });
        fx.ollama.route("POST", "/api/generate", [](const auto&) {
            return json(200, QJsonObject { { "response", "From Ollama." } });
        });
        LogCapture out;
        AIService& service = fx.build();
        QTest::qWait(50);
        QVERIFY(fx.ollama.requests.isEmpty());
        QVERIFY(out.lines().isEmpty());
        QVERIFY(!service.isOllamaAvailable());

        QCOMPARE(fx.clean(kTranscript), QString("From Ollama."));
        QCOMPARE(fx.ollama.requests.size(), 2);
        QCOMPARE(fx.ollama.requests.first().path, QByteArray("/api/tags"));
        QVERIFY(service.isOllamaAvailable());
    }

    void availabilityWithoutServer()
    {
        Fixture fx;
        fx.ollama.close();
        LogCapture out;
        AIService& service = fx.start();
        QTRY_VERIFY(!out.lines().isEmpty());
        QVERIFY(!service.isOllamaAvailable());
        QCOMPARE(
            out.lines().first(), QString("[AIService] Ollama not available: Connection refused"));
    }

    // A total time-out: the check gives up after 5 s even though the connection is open.
    void availabilityTimesOut()
    {
        Fixture fx;
        fx.ollama.route("GET", "/api/tags", [](const auto&) {
            return Response { 200, {}, {}, Response::Behaviour::neverAnswer };
        });
        LogCapture out;
        AIService& service = fx.start();
        QTRY_COMPARE(fx.ollama.requests.size(), 1);
        fx.clock.advance(4999ms);
        QVERIFY(out.lines().isEmpty());
        fx.clock.advance(1ms);
        QTRY_COMPARE(out.lines(),
            QStringList { "[AIService] Ollama not available: The request timed out." });
        QVERIFY(!service.isOllamaAvailable());
    }

    void ollamaCleanUp()
    {
        Fixture fx;
        fx.ollama.route("POST", "/api/generate", [](const auto&) {
            return json(200,
                QJsonObject { { "response", "  I don't know what to do.\n" }, { "done", true } });
        });
        AIService& service = fx.startWithOllama();
        QSignalSpy processing(&service, &AIService::isProcessingChanged);

        QCOMPARE(fx.clean(kTranscript), QString("I don't know what to do."));
        QCOMPARE(processing.count(), 2);
        QVERIFY(!service.isProcessing());
        QVERIFY(!service.lastError());

        const auto request = fx.ollama.requests.last();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/api/generate"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject body = bodyOf(request);
        QCOMPARE(body.keys(), (QStringList { "model", "options", "prompt", "stream" }));
        QCOMPARE(body.value("model").toString(), QString("qwen2.5:3b"));
        QCOMPARE(body.value("prompt").toString(), kPrompt + kTranscript);
        QCOMPARE(body.value("stream"), QJsonValue(false));
        const QJsonObject options = body.value("options").toObject();
        QCOMPARE(options.size(), 2);
        QCOMPARE(options.value("temperature").toDouble(), 0.3);
        QCOMPARE(options.value("num_predict").toDouble(), 1024.0);

        // The model is read at each request.
        fx.settings.setOllamaModel(OllamaModel::gemma2b);
        fx.clean("next one");
        QCOMPARE(bodyOf(fx.ollama.requests.last()).value("model").toString(), QString("gemma:2b"));
        QVERIFY(fx.claude.requests.isEmpty());
    }

    // With Ollama chosen, a stored Claude key changes nothing.
    void ollamaIgnoresClaudeKey()
    {
        Fixture fx;
        fx.settings.setClaudeAPIKey(kKey);
        fx.ollama.route("POST", "/api/generate", [](const auto&) {
            return json(200, QJsonObject { { "response", "From Ollama." } });
        });
        fx.startWithOllama();
        QCOMPARE(fx.clean(kTranscript), QString("From Ollama."));
        QVERIFY(fx.claude.requests.isEmpty());
    }

    void ollamaFailures_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<QString>("error");
        QTest::newRow("500") << json(500, QJsonObject { { "response", "ignored" } })
                             << "HTTP error: 500";
        QTest::newRow("404") << raw(404, "model not found") << "HTTP error: 404";
        // The reader's words alone ("illegal value") would not say what went wrong where.
        QTest::newRow("not JSON") << raw(200, "<html>Bad Gateway</html>")
                                  << "Invalid response from AI service: the reply is not JSON "
                                     "(illegal value)";
        QTest::newRow("not an object")
            << json(200, QJsonArray { "x" }) << "Failed to parse AI response";
        QTest::newRow("no response member")
            << json(200, QJsonObject { { "done", true } }) << "Failed to parse AI response";
        QTest::newRow("response not text")
            << json(200, QJsonObject { { "response", 5 } }) << "Failed to parse AI response";
        QTest::newRow("blank response") << json(200, QJsonObject { { "response", " \n " } })
                                        << "Invalid response from AI service";
        const Response sound = json(200, QJsonObject { { "response", "From Ollama." } });
        QTest::newRow("2 MB with its length")
            << oversized(sound, 2 << 20, true) << "The reply is larger than 1 MB.";
        QTest::newRow("300 MB chunked, without a length")
            << oversized(sound, 300LL << 20, false) << "The reply is larger than 1 MB.";
    }
    void ollamaFailures()
    {
        QFETCH(Response, response);
        QFETCH(QString, error);
        Fixture fx;
        fx.ollama.route("POST", "/api/generate", [&](const auto&) { return response; });
        AIService& service = fx.startWithOllama();
        LogCapture out;
        QCOMPARE(fx.clean(kTranscript), kLocal);
        QCOMPARE(service.lastError(), std::optional<QString>(error));
        QVERIFY(!service.isProcessing());
        QCOMPARE(out.lines(), QStringList { "[AIService] Error: " + error });
    }

    // A transfer that failed is no answer, whatever status came first: the user reads what
    // failed, not the JSON reader's complaint about half a body.
    void failedTransfersAreNotRead_data()
    {
        QTest::addColumn<bool>("claude");
        QTest::addColumn<Response>("response");
        QTest::addColumn<QString>("error");
        const Response cut { 200, "{\"content\": [{\"text\": \"Hel", {},
            Response::Behaviour::dropAfterHeaders, 500 };
        const Response garbled { 200, "this is no gzip", { { "Content-Encoding", "gzip" } } };
        const Response unknown { 200, "{}", { { "Content-Encoding", "br" } } };
        const QString closed = QStringLiteral("Connection closed");
        const QString notGzip = QStringLiteral("Decompression failed: incorrect header check");
        QTest::newRow("Claude, cut mid-body") << true << cut << closed;
        QTest::newRow("Claude, damaged gzip") << true << garbled << notGzip;
        QTest::newRow("Claude, unknown encoding")
            << true << unknown
            << "Decompression failed: the reply is encoded as \"br\", which cannot be read";
        QTest::newRow("Ollama, cut mid-body") << false << cut << closed;
        QTest::newRow("Ollama, damaged gzip") << false << garbled << notGzip;
    }
    void failedTransfersAreNotRead()
    {
        QFETCH(bool, claude);
        QFETCH(Response, response);
        QFETCH(QString, error);
        Fixture fx;
        fx.ollama.route("POST", "/api/generate", [&](const auto&) { return response; });
        fx.claude.route("POST", "/v1/messages", [&](const auto&) { return response; });
        if (claude) fx.useClaude(kKey);
        AIService& service = fx.startWithOllama();
        QCOMPARE(fx.clean(kTranscript), kLocal);
        QCOMPARE(service.lastError(), std::optional<QString>(error));
    }

    // "Not running" is kept for nothing listening; a check that reached something says what
    // went wrong there.
    void failedCheckSaysWhatFailed_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing listening")
            << Response {} << "Ollama is not running. Start it with 'ollama serve'";
        QTest::newRow("timed out") << Response { 200, {}, {}, Response::Behaviour::neverAnswer }
                                   << "Ollama check failed: The request timed out.";
        QTest::newRow("2 MB") << raw(200, QByteArray(2 << 20, ' '))
                              << "Ollama check failed: The reply is larger than 1 MB.";
        QTest::newRow("another server")
            << raw(404, "not found") << "Ollama check failed: HTTP error: 404";
        QTest::newRow("closed mid-body")
            << Response { 200, "{\"models\": [", {}, Response::Behaviour::dropAfterHeaders, 100 }
            << "Ollama check failed: Connection closed";
    }
    void failedCheckSaysWhatFailed()
    {
        QFETCH(Response, response);
        QFETCH(QString, error);
        Fixture fx;
        if (QTest::currentDataTag() == QByteArray("nothing listening")) fx.ollama.close();
        fx.ollama.route("GET", "/api/tags", [&](const auto&) { return response; });
        AIService& service = fx.build();
        auto task = service.processText(kTranscript);
        if (response.behaviour == Response::Behaviour::neverAnswer) {
            QTRY_COMPARE(fx.ollama.requests.size(), 1);
            fx.clock.advance(AIService::availabilityTimeout);
        }
        QCOMPARE(QCoro::waitFor(task), kLocal);
        QCOMPARE(service.lastError(), std::optional<QString>(error));
        QVERIFY(!service.isOllamaAvailable());
    }

    void ollamaConnectionDropped()
    {
        Fixture fx;
        fx.ollama.route("POST", "/api/generate", [](const auto&) {
            return Response { 200, {}, {}, Response::Behaviour::dropImmediately };
        });
        AIService& service = fx.startWithOllama();
        QCOMPARE(fx.clean(kTranscript), kLocal);
        QVERIFY(service.lastError());
        QVERIFY(!service.lastError()->isEmpty());
    }

    void ollamaTimesOutAfterSixtySeconds()
    {
        Fixture fx;
        fx.ollama.route("POST", "/api/generate", [](const auto&) {
            return Response { 200, {}, {}, Response::Behaviour::neverAnswer };
        });
        AIService& service = fx.startWithOllama();
        auto task = service.processText(kTranscript);
        QTRY_COMPARE(fx.ollama.requests.last().path, QByteArray("/api/generate"));
        fx.clock.advance(59999ms);
        QVERIFY(service.isProcessing());
        fx.clock.advance(1ms);
        QCOMPARE(QCoro::waitFor(task), kLocal);
        QCOMPARE(service.lastError(), std::optional<QString>("The request timed out."));
        QVERIFY(!service.isProcessing());
    }

    void ollamaNotRunning()
    {
        Fixture fx;
        fx.ollama.close();
        LogCapture out;
        AIService& service = fx.start();
        QTRY_VERIFY(out.text().contains("Ollama not available"));
        QCOMPARE(fx.clean(kTranscript), kLocal);
        QCOMPARE(service.lastError(),
            std::optional<QString>("Ollama is not running. Start it with 'ollama serve'"));
        // Checked once more before giving up.
        QCOMPARE(out.text().count("[AIService] Ollama not available: Connection refused"), 2);
        QCOMPARE(out.lines().last(),
            QString("[AIService] Error: Ollama is not running. Start it with 'ollama serve'"));
    }

    // Ollama comes up after the first check said it was not running.
    void ollamaStartedAfterFirstCheck()
    {
        Fixture fx;
        const quint16 port = fx.ollama.port();
        fx.ollama.close();
        LogCapture out;
        AIService& service = fx.start();
        QTRY_VERIFY(out.text().contains("[AIService] Ollama not available: Connection refused"));
        QVERIFY(!service.isOllamaAvailable());

        LocalHttpServer late;
        late.route("GET", "/api/tags", [](const auto&) { return models({ "qwen2.5:3b" }); });
        late.route("POST", "/api/generate", [](const auto&) {
            return json(200, QJsonObject { { "response", "Late but here." } });
        });
        QVERIFY(late.listen(port));
        QCOMPARE(fx.clean(kTranscript), QString("Late but here."));
        QVERIFY(service.isOllamaAvailable());
        QVERIFY(!service.lastError());
        QCOMPARE(late.requests.size(), 2);
    }

    // The first clean-up in a fresh process runs while the start-up check is still out.
    void firstCleanUpDuringStartUpCheck()
    {
        Fixture fx;
        fx.ollama.route("GET", "/api/tags", [](const auto&) { return models({ "phi3" }); });
        fx.ollama.route("POST", "/api/generate", [](const auto&) {
            return json(200, QJsonObject { { "response", "Done." } });
        });
        fx.start();
        QCOMPARE(fx.clean(kTranscript), QString("Done."));
    }

    void claudeCleanUp()
    {
        Fixture fx;
        fx.claude.route("POST", "/v1/messages", [](const auto&) {
            return json(200,
                QJsonObject { { "content",
                    QJsonArray { QJsonObject { { "type", "text" }, { "text", "\n Cleaned. " } },
                        QJsonObject { { "type", "text" }, { "text", "ignored" } } } } });
        });
        fx.useClaude(kKey);
        AIService& service = fx.startWithOllama();
        LogCapture out;
        QCOMPARE(fx.clean(kTranscript), QString("Cleaned."));
        QVERIFY(!service.lastError());

        const auto request = fx.claude.requests.last();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/v1/messages"));
        QCOMPARE(request.headers.value("x-api-key"), kKey.toUtf8());
        QCOMPARE(request.headers.value("anthropic-version"), QByteArray("2023-06-01"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject body = bodyOf(request);
        QCOMPARE(body.keys(), (QStringList { "max_tokens", "messages", "model" }));
        QCOMPARE(body.value("model").toString(), QString("claude-3-haiku-20240307"));
        QCOMPARE(body.value("max_tokens").toDouble(), 1024.0);
        QCOMPARE(body.value("messages").toArray(),
            (QJsonArray {
                QJsonObject { { "role", "user" }, { "content", kPrompt + kTranscript } } }));
        QVERIFY(!out.text().contains(kKey));
    }

    void claudeFailures_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<QString>("error");
        QTest::newRow("401 with message") << json(401,
            QJsonObject { { "type", "error" },
                { "error",
                    QJsonObject { { "type", "authentication_error" },
                        { "message", "invalid x-api-key" } } } })
                                          << "API error: invalid x-api-key";
        QTest::newRow("500 not JSON") << raw(500, "Internal Server Error") << "HTTP error: 500";
        QTest::newRow("429 without message") << json(
            429, QJsonObject { { "error", QJsonObject { { "type", "rate_limit_error" } } } })
                                             << "HTTP error: 429";
        QTest::newRow("400 error not an object")
            << json(400, QJsonObject { { "error", "bad" } }) << "HTTP error: 400";
        QTest::newRow("200 not JSON") << raw(200,
            "nope") << "Invalid response from AI service: the reply is not JSON (illegal value)";
        QTest::newRow("200 empty content")
            << json(200, QJsonObject { { "content", QJsonArray {} } })
            << "Failed to parse AI response";
        QTest::newRow("200 first block without text") << json(
            200, QJsonObject { { "content", QJsonArray { QJsonObject { { "type", "text" } } } } })
                                                      << "Failed to parse AI response";
        QTest::newRow("200 content not a list")
            << json(200, QJsonObject { { "content", "Hi" } }) << "Failed to parse AI response";
        QTest::newRow("200 blank text") << json(
            200, QJsonObject { { "content", QJsonArray { QJsonObject { { "text", "  " } } } } })
                                        << "Invalid response from AI service";
        const Response sound = json(200,
            QJsonObject {
                { "content", QJsonArray { QJsonObject { { "text", "From Claude." } } } } });
        QTest::newRow("2 MB with its length")
            << oversized(sound, 2 << 20, true) << "The reply is larger than 1 MB.";
        QTest::newRow("300 MB chunked, without a length")
            << oversized(sound, 300LL << 20, false) << "The reply is larger than 1 MB.";
    }
    void claudeFailures()
    {
        QFETCH(Response, response);
        QFETCH(QString, error);
        Fixture fx;
        fx.claude.route("POST", "/v1/messages", [&](const auto&) { return response; });
        fx.useClaude(kKey);
        AIService& service = fx.startWithOllama();
        LogCapture out;
        QCOMPARE(fx.clean(kTranscript), kLocal);
        QCOMPARE(service.lastError(), std::optional<QString>(error));
        QCOMPARE(out.lines(), QStringList { "[AIService] Error: " + error });
        QVERIFY(!out.text().contains(kKey));
    }

    void claudeTimesOutAfterThirtySeconds()
    {
        Fixture fx;
        fx.claude.route("POST", "/v1/messages", [](const auto&) {
            return Response { 200, {}, {}, Response::Behaviour::neverAnswer };
        });
        fx.useClaude(kKey);
        AIService& service = fx.startWithOllama();
        auto task = service.processText(kTranscript);
        QTRY_COMPARE(fx.claude.requests.size(), 1);
        fx.clock.advance(29999ms);
        QVERIFY(service.isProcessing());
        fx.clock.advance(1ms);
        QCOMPARE(QCoro::waitFor(task), kLocal);
        QCOMPARE(service.lastError(), std::optional<QString>("The request timed out."));
    }

    void claudeWithoutKey_data()
    {
        QTest::addColumn<std::optional<QString>>("key");
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>("");
    }
    void claudeWithoutKey()
    {
        QFETCH(std::optional<QString>, key);
        Fixture fx;
        fx.useClaude(key);
        AIService& service = fx.startWithOllama();
        LogCapture out;
        QCOMPARE(fx.clean(kTranscript), kLocal);
        QVERIFY(!service.lastError());
        QVERIFY(!service.isProcessing());
        QVERIFY(fx.claude.requests.isEmpty());
        QCOMPARE(out.lines(),
            QStringList { "[AIService] No Claude API key configured, using local processing" });
        // A transcript of blanks is not empty: the local rules make it empty.
        QCOMPARE(fx.clean("   "), QString(""));
    }

    // A key of blanks is a key: it is sent as it is.
    void blankKeyIsSent()
    {
        Fixture fx;
        fx.claude.route("POST", "/v1/messages", [](const auto&) {
            return json(200,
                QJsonObject { { "content", QJsonArray { QJsonObject { { "text", "Ok." } } } } });
        });
        fx.useClaude(QString("  "));
        fx.startWithOllama();
        QCOMPARE(fx.clean(kTranscript), QString("Ok."));
        QCOMPARE(fx.claude.requests.size(), 1);
        QVERIFY(fx.claude.requests.first().headers.contains("x-api-key"));
    }

    void emptyTranscriptTouchesNothing()
    {
        Fixture fx;
        fx.useClaude(kKey);
        AIService& service = fx.startWithOllama();
        const int requests = fx.ollama.requests.size();
        QSignalSpy processing(&service, &AIService::isProcessingChanged);
        QSignalSpy errors(&service, &AIService::lastErrorChanged);
        LogCapture out;
        QCOMPARE(fx.clean(""), QString(""));
        QCOMPARE(processing.count(), 0);
        QCOMPARE(errors.count(), 0);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(fx.ollama.requests.size(), requests);
        QVERIFY(fx.claude.requests.isEmpty());
    }

    // A failure's error is cleared by the next clean-up.
    void lastErrorClearedByNextCleanUp()
    {
        Fixture fx;
        int served = 0;
        fx.ollama.route("POST", "/api/generate", [&](const auto&) {
            return served++ == 0 ? raw(503, "")
                                 : json(200, QJsonObject { { "response", "Fine." } });
        });
        AIService& service = fx.startWithOllama();
        fx.clean(kTranscript);
        QCOMPARE(service.lastError(), std::optional<QString>("HTTP error: 503"));
        QCOMPARE(fx.clean(kTranscript), QString("Fine."));
        QVERIFY(!service.lastError());
    }
};

QTEST_GUILESS_MAIN(TestAIService)
#include "tst_aiservice.moc"
