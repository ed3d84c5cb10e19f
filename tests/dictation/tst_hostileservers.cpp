#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTest>

#include <QCoroTask>

#include "dictation/AIService.h"
#include "models/ModelCatalogue.h"
#include "settings/UserSettings.h"
#include "platform/ModelDownloader.h"
#include "platform/UserDefaults.h"
#include "platform/WhisperModelFile.h"
#include "desktop/UpdateService.h"
#include "support/FakeClock.h"
#include "support/FakePrompter.h"
#include "support/FakeUrlOpener.h"
#include "support/LocalHttpServer.h"
#include "support/OneClientServer.h"
#include "support/ResourceWatch.h"
#include "support/TempSettings.h"
#include "support/UntrustedTlsServer.h"

using namespace std::chrono_literals;
using Response = LocalHttpServer::Response;

// Every network user of the app against servers that send too much, too fast, inflate into too
// much, or never finish: each ends with an error in words, while the window keeps running (the
// main thread never busy for 100 ms between two beats of the event loop) and the process grows
// by a few MB at most.
namespace {

enum class User { updateCheck, modelDownload, ollamaCheck, ollamaCleanUp, cloudCleanUp };
enum class Server { chunkedFlood, gzipBomb, stalled };

constexpr qint64 kHuge = 300LL << 20;
constexpr qint64 kMemoryBound = 64LL << 20;
constexpr qint64 kGapBoundMs = 100;
#ifdef QUILLMAR_SANITIZED
// The sanitizers slow every step several times and hold freed memory in quarantine: the
// bounds are the normal build's; here a row checks the error the user reads, and the
// sanitizers what happens on the way.
constexpr bool kBoundsApply = false;
#else
constexpr bool kBoundsApply = true;
#endif

Response json(const QJsonObject& object)
{
    return Response { 200, QJsonDocument(object).toJson(QJsonDocument::Compact),
        { { "Content-Type", "application/json" } } };
}

// What the user would get from a sound server: a valid answer that the hostile server pads.
Response soundAnswer(User user)
{
    switch (user) {
    case User::updateCheck:
        return json({ { "version", "9.0.0" }, { "build", "1" }, { "releaseDate", "2026-01-01" },
            { "downloadURL", "https://quillmar.example.com/d.tar.gz" } });
    case User::modelDownload:
        return Response { 200, "ggml", {} };
    case User::ollamaCheck:
        return json({ { "models", QJsonArray { QJsonObject { { "name", "qwen2.5:3b" } } } } });
    case User::ollamaCleanUp:
        return json({ { "response", "Clean." } });
    case User::cloudCleanUp:
        return json({ { "content", QJsonArray { QJsonObject { { "text", "Clean." } } } } });
    }
    return {};
}

Response hostile(User user, Server server)
{
    Response response = soundAnswer(user);
    switch (server) {
    case Server::chunkedFlood:
        response.behaviour = Response::Behaviour::flood;
        response.announcedLength = kHuge;
        break;
    case Server::gzipBomb: {
        static const QByteArray bomb = LocalHttpServer::gzipBomb(kHuge);
        response.body = bomb;
        response.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        break;
    }
    case Server::stalled:
        // The head and a part of the body, then nothing more.
        response.behaviour = Response::Behaviour::holdOpen;
        response.announcedLength = response.body.size() + 1000;
        break;
    }
    return response;
}

// The hostile server in a thread of its own, as a server in another process is: it sends as
// fast as the socket takes it, whatever the app's main thread is doing.
class ServerThread
{
public:
    explicit ServerThread(LocalHttpServer::Handler handler)
    {
        m_thread.start();
        m_home->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_home,
            [this, handler] {
                m_server = new LocalHttpServer;
                m_server->setFallback(handler);
                m_server->listen();
                m_port = m_server->port();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            m_home, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_home->deleteLater();
        m_thread.quit();
        m_thread.wait();
    }
    QUrl url(const QString& path = QString()) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

private:
    QThread m_thread;
    QObject* m_home = new QObject;
    LocalHttpServer* m_server = nullptr;
    quint16 m_port = 0;
};

QByteArray hostilePath(User user)
{
    switch (user) {
    case User::updateCheck:
        return "/releases/latest.json";
    case User::modelDownload:
        return "/models/";
    case User::ollamaCheck:
        return "/api/tags";
    case User::ollamaCleanUp:
        return "/api/generate";
    case User::cloudCleanUp:
        return "/v1/messages";
    }
    return {};
}

// Answers the user's request with `response` and anything else soundly.
struct HostileServer
{
    std::atomic<int> hostileRequests = 0;
    ServerThread thread;

    HostileServer(User user, Response response)
        : thread([this, path = hostilePath(user), response](
                     const LocalHttpServer::Request& request) {
            if (!request.path.startsWith(path)) return soundAnswer(User::ollamaCheck);
            ++hostileRequests;
            // The app's main thread is busy elsewhere for a moment as the answer starts (a
            // loaded machine, a paste): what Qt's network thread reads meanwhile must stay
            // bounded too.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QThread::msleep(300); }, Qt::QueuedConnection);
            return response;
        })
    { }
};

// One user's rig: the service and the request it makes to the server at `base`. run() gives
// the error the user reads.
struct Rig : TempSettings
{
    FakeClock clock;
    QNetworkAccessManager network;
    FakePrompter prompter;
    FakeUrlOpener opener;

    Rig(User user, const QUrl& base)
        : m_user(user)
        , m_base(base)
    { }

    QUrl url(const QString& path) const { return m_base.resolved(QUrl(path)); }

    QCoro::Task<QString> run()
    {
        switch (m_user) {
        case User::updateCheck: {
            UpdateService service(
                store, clock, prompter, opener, url("/releases/latest.json").toString(), "1.0.0");
            co_await service.checkForUpdates();
            co_return prompter.alerts.value(0).informativeText;
        }
        case User::modelDownload: {
            platform::ModelDownloader downloader(url("/models/"), clock);
            const auto result = co_await downloader.download(
                "ggml-tiny-q8_0.bin", dir.path() + "/tiny/ggml-tiny-q8_0.bin", {},
                [](const QString& path) { return platform::WhisperModelFile::check(path); },
                modelDownloadLimit(WhisperModelVariant::tiny));
            co_return result.error;
        }
        case User::ollamaCheck:
        case User::ollamaCleanUp:
        case User::cloudCleanUp: {
            settings.setEnableAITextImprovement(true);
            if (m_user == User::cloudCleanUp) {
                settings.setAiProvider(AIProvider::claude);
                settings.setClaudeAPIKey(QStringLiteral("sk-ant-test"));
            }
            AIService service(settings, network, clock, AIService::Endpoints { m_base, m_base });
            co_await service.processText(QStringLiteral("hello there"));
            co_return service.lastError().value_or(QString());
        }
        }
        co_return QString();
    }

private:
    User m_user;
    QUrl m_base;
};

// Answers one request on its own thread with a 300 MB body, chunked or with its length, as
// fast as the socket takes it, and counts the body bytes it managed to send before the
// client closed.
class FloodingServer
{
public:
    explicit FloodingServer(bool chunked)
        : m_chunked(chunked)
    { }
    QUrl url() const { return m_server.url(QString()); }
    qint64 sent() const { return m_sent; }

private:
    void serve(int client)
    {
        // The whole request, up to the end of its JSON body.
        QByteArray request;
        char buffer[4096];
        while (!request.endsWith('}')) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, got);
        }
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
            + (m_chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                         : "Content-Length: " + QByteArray::number(kHuge) + "\r\n")
            + "Connection: close\r\n\r\n";
        ::send(client, head.constData(), head.size(), MSG_NOSIGNAL);
        const QByteArray filler(64 * 1024, ' ');
        const QByteArray piece
            = m_chunked ? QByteArray::number(filler.size(), 16) + "\r\n" + filler + "\r\n" : filler;
        while (m_sent < kHuge) {
            if (::send(client, piece.constData(), piece.size(), MSG_NOSIGNAL) <= 0) break;
            m_sent += filler.size();
        }
        ::close(client);
    }

    bool m_chunked;
    std::atomic<qint64> m_sent { 0 };
    // Last: its thread ends before the members it uses.
    OneClientServer m_server { [this](int client) { serve(client); } };
};

// Answers one request on its own thread with a redirect whose body never ends (chunked) or is
// 300 MB long (with its length), sent as fast as the client takes it; counts the body bytes it
// managed to send before the client closed.
class RedirectBodyServer
{
public:
    RedirectBodyServer(QByteArray location, bool chunked)
        : m_location(std::move(location))
        , m_chunked(chunked)
    { }
    QUrl url(const QString& path) const { return m_server.url(path); }
    qint64 sent() const { return m_sent; }

private:
    void serve(int client)
    {
        char request[4096];
        ::recv(client, request, sizeof request, 0);
        const QByteArray head = "HTTP/1.1 302 Found\r\n"
            + (m_location.isEmpty() ? QByteArray() : "Location: " + m_location + "\r\n")
            + (m_chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                         : "Content-Length: " + QByteArray::number(kHuge) + "\r\n")
            + "Connection: close\r\n\r\n";
        ::send(client, head.constData(), head.size(), MSG_NOSIGNAL);
        const QByteArray filler(64 * 1024, 'r');
        const QByteArray piece
            = m_chunked ? QByteArray::number(filler.size(), 16) + "\r\n" + filler + "\r\n" : filler;
        while (m_chunked || m_sent < kHuge) {
            if (::send(client, piece.constData(), piece.size(), MSG_NOSIGNAL) <= 0) break;
            m_sent += filler.size();
        }
        ::close(client);
    }

    QByteArray m_location;
    bool m_chunked;
    std::atomic<qint64> m_sent { 0 };
    // Last: its thread ends before the members it uses.
    OneClientServer m_server { [this](int client) { serve(client); } };
};

qint64 mainThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

Q_DECLARE_METATYPE(User)
Q_DECLARE_METATYPE(Server)

class TestHostileServers : public QObject
{
    Q_OBJECT
private slots:
    void boundedAndResponsive_data()
    {
        QTest::addColumn<User>("user");
        QTest::addColumn<Server>("server");
        QTest::addColumn<QString>("error");

        const QString updateFailed
            = QStringLiteral("Unable to check for updates. Please try again later.\n\nError: ");
        const QString tooLarge = QStringLiteral("The reply is larger than 1 MB.");
        const QString timedOut = QStringLiteral("The request timed out.");
        const QString checkFailed = QStringLiteral("Ollama check failed: ");
        const QString model = QStringLiteral("ggml-tiny-q8_0.bin");

        QTest::newRow("update check, 300 MB chunked")
            << User::updateCheck << Server::chunkedFlood << updateFailed + tooLarge;
        QTest::newRow("update check, gzip bomb")
            << User::updateCheck << Server::gzipBomb << updateFailed + tooLarge;
        QTest::newRow("update check, stalled")
            << User::updateCheck << Server::stalled << updateFailed + timedOut;

        // A model is large by nature, but never larger than its catalogue size with a margin.
        QTest::newRow("model download, 300 MB chunked")
            << User::modelDownload << Server::chunkedFlood
            << "The download of " + model
                + " was refused: the file is larger than 60.0 MB, more than this model can be";
        QTest::newRow("model download, gzip bomb")
            << User::modelDownload << Server::gzipBomb
            << "The download of " + model + " failed: the server sent it compressed (gzip)";
        QTest::newRow("model download, stalled")
            << User::modelDownload << Server::stalled
            << "The download of " + model + " is too slow: less than 1 KB/s for 60 s";

        QTest::newRow("Ollama check, 300 MB chunked")
            << User::ollamaCheck << Server::chunkedFlood << checkFailed + tooLarge;
        QTest::newRow("Ollama check, gzip bomb")
            << User::ollamaCheck << Server::gzipBomb << checkFailed + tooLarge;
        QTest::newRow("Ollama check, stalled")
            << User::ollamaCheck << Server::stalled << checkFailed + timedOut;

        for (const auto& [user, name] : { std::pair { User::ollamaCleanUp, "Ollama clean-up" },
                 std::pair { User::cloudCleanUp, "cloud clean-up" } }) {
            QTest::addRow("%s, 300 MB chunked", name) << user << Server::chunkedFlood << tooLarge;
            QTest::addRow("%s, gzip bomb", name) << user << Server::gzipBomb << tooLarge;
            QTest::addRow("%s, stalled", name) << user << Server::stalled << timedOut;
        }
    }
    void boundedAndResponsive()
    {
        QFETCH(User, user);
        QFETCH(Server, server);
        QFETCH(QString, error);
        HostileServer hostileServer(user, hostile(user, server));
        Rig rig(user, hostileServer.thread.url());
        const ResourceWatch watch;

        auto task = rig.run();
        if (server == Server::stalled) {
            QTRY_COMPARE(hostileServer.hostileRequests.load(), 1);
            QTest::qWait(100);
            // Past every time-out: 5 s, 15 s, 30 s, 60 s, and the downloader's speed window.
            rig.clock.advance(61s);
        }
        const QString seen = QCoro::waitFor(task);

        QCOMPARE(seen, error);
        qInfo("%s", watch.summary().constData());
        if (!kBoundsApply) return;
        QVERIFY2(watch.longestBusyMs() < kGapBoundMs, watch.summary());
        QVERIFY2(watch.peakGrowthBytes() < kMemoryBound, watch.summary());
    }

    // A clean-up answered with 300 MB, chunked or with its length, is refused with the error
    // the user reads as soon as the bound is crossed: the server gets no further than the
    // bound and what the sockets hold (a few MB on loopback), never near the whole answer.
    void cleanUpFloodStopsNearTheBound_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("chunked") << true;
        QTest::newRow("with a length") << false;
    }
    void cleanUpFloodStopsNearTheBound()
    {
        QFETCH(bool, chunked);
        FloodingServer server(chunked);
        TempSettings temp;
        temp.settings.setEnableAITextImprovement(true);
        temp.settings.setAiProvider(AIProvider::claude);
        temp.settings.setClaudeAPIKey(QStringLiteral("sk-ant-test"));
        FakeClock clock;
        QNetworkAccessManager network;
        AIService service(
            temp.settings, network, clock, AIService::Endpoints { server.url(), server.url() });
        const qint64 cpuBefore = mainThreadCpuMs();

        QCoro::waitFor(service.processText(QStringLiteral("hello there")));

        qInfo("main thread %lld ms CPU, the server sent %lld bytes", mainThreadCpuMs() - cpuBefore,
            server.sent());
        QCOMPARE(service.lastError().value_or(QString()),
            QStringLiteral("The reply is larger than 1 MB."));
        QVERIFY2(server.sent() < (qint64(32) << 20), qPrintable(QString::number(server.sent())));
    }

    // A model download redirected with a body that never ends or is 300 MB long: the redirect
    // costs its head only. It is followed to the file without its body, or refused at once
    // without a Location; either way the server gets no further than what the sockets hold.
    // The endless body was read for as long as it came (1.9 GB in 20 s, the process grown by
    // as much), the 300 MB one in full.
    void redirectCostsItsHeadOnly_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("withLocation");
        QTest::addColumn<QString>("error"); // empty: followed and saved
        const QString nowhere = QStringLiteral("The download of ggml-tiny-q8_0.bin failed: the "
                                               "server redirected it without saying where to. "
                                               "Try again later, or from another network");
        QTest::newRow("endless chunked body") << true << true << QString();
        QTest::newRow("300 MB with its length") << false << true << QString();
        QTest::newRow("no Location, 300 MB") << false << false << nowhere;
        QTest::newRow("no Location, endless chunked body") << true << false << nowhere;
    }
    void redirectCostsItsHeadOnly()
    {
        QFETCH(bool, chunked);
        QFETCH(bool, withLocation);
        QFETCH(QString, error);
        ServerThread fileServer([](const LocalHttpServer::Request&) {
            return Response { 200, "model bytes" };
        });
        RedirectBodyServer server(
            withLocation ? fileServer.url("/storage/ggml-tiny-q8_0.bin").toEncoded() : QByteArray(),
            chunked);
        QTemporaryDir dir;
        FakeClock clock;
        platform::ModelDownloader downloader(server.url("/models/"), clock);
        auto token = std::make_shared<platform::CancelToken>();
        // Guards a hang only: an endless body read as it comes never ends.
        QTimer::singleShot(20s, token.get(), [&] { token->cancel(); });
        const ResourceWatch watch;
        QElapsedTimer elapsed;
        elapsed.start();

        const auto result = QCoro::waitFor(downloader.download(
            "ggml-tiny-q8_0.bin", dir.path() + "/tiny/ggml-tiny-q8_0.bin", token));

        qInfo("%s, ended after %lld ms, the server sent %lld bytes of the redirect's body",
            watch.summary().constData(), elapsed.elapsed(), server.sent());
        QCOMPARE(result.error, error);
        QCOMPARE(result.ok, error.isEmpty());
        QVERIFY2(server.sent() < (qint64(32) << 20), qPrintable(QString::number(server.sent())));
        if (!kBoundsApply) return;
        QVERIFY2(watch.longestBusyMs() < kGapBoundMs, watch.summary());
        QVERIFY2(watch.peakGrowthBytes() < kMemoryBound, watch.summary());
    }

    // A server whose certificate is refused (here self-signed): the user reads that the secure
    // connection failed on the certificate, not that nothing runs there.
    void refusedCertificate_data()
    {
        QTest::addColumn<User>("user");
        QTest::addColumn<QString>("errorStart");

        QTest::newRow("update check")
            << User::updateCheck
            << QStringLiteral("Unable to check for updates. Please try again later.\n\nError: "
                              "SSL handshake failed: ");
        QTest::newRow("model download")
            << User::modelDownload
            << QStringLiteral("The download of ggml-tiny-q8_0.bin failed: the secure connection "
                              "to 127.0.0.1 could not be verified (SSL handshake failed: ");
        QTest::newRow("Ollama check")
            << User::ollamaCheck << QStringLiteral("Ollama check failed: SSL handshake failed: ");
        QTest::newRow("cloud clean-up")
            << User::cloudCleanUp << QStringLiteral("SSL handshake failed: ");
    }
    void refusedCertificate()
    {
        QFETCH(User, user);
        QFETCH(QString, errorStart);
        UntrustedTlsServer server;
        QVERIFY(server.listen());
        Rig rig(user, server.url());

        const QString seen = QCoro::waitFor(rig.run());

        QVERIFY2(seen.startsWith(errorStart), qPrintable(seen));
        QVERIFY2(seen.contains(QStringLiteral("certificate")), qPrintable(seen));
        QCOMPARE(server.connections(), 1);
    }
};

QTEST_GUILESS_MAIN(TestHostileServers)
#include "tst_hostileservers.moc"
