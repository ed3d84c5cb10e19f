#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include "settings/SettingsEnums.h"
#include "platform/ModelDownloader.h"
#include "platform/WhisperModelFile.h"
#include "support/FakeClock.h"
#include "support/LocalHttpServer.h"
#include "support/OneClientServer.h"
#include "support/TinyDisk.h"
#include "support/UntrustedTlsServer.h"

using Response = LocalHttpServer::Response;
using Result = platform::ModelDownloader::Result;
using namespace std::chrono_literals;

namespace {

const QString kFile = QStringLiteral("ggml-tiny-q8_0.bin");

QByteArray payload(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131) >> 3);
    return bytes;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A models folder on a temporary directory and a loopback model host.
struct Fixture
{
    QTemporaryDir dir;
    LocalHttpServer server;
    FakeClock clock;
    std::unique_ptr<platform::ModelDownloader> downloader;
    QString destination = dir.path() + "/Models/tiny/" + kFile;

    Fixture()
    {
        server.listen();
        downloader = std::make_unique<platform::ModelDownloader>(server.url("/models/"), clock);
    }
    void serve(Response response)
    {
        server.route(
            "GET", "/models/" + kFile.toUtf8(), [response](const auto&) { return response; });
    }
    Result download(platform::ModelDownloader::Verifier verify = {})
    {
        return QCoro::waitFor(downloader->download(kFile, destination, {}, std::move(verify)));
    }
    // Nothing of a failed download may remain: no file, no partial file, no model folder.
    bool leftNothing() const
    {
        return !QFileInfo::exists(destination)
            && !QFileInfo::exists(platform::ModelDownloader::partPathFor(destination))
            && !QFileInfo::exists(QFileInfo(destination).absolutePath());
    }
};

// The most the kernel holds of a TCP stream between two sockets: the sender's send buffer
// and the receiver's receive buffer, each at its largest.
qint64 socketBuffersLimit()
{
    auto largest = [](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return qint64(0);
        return file.readAll().simplified().split(' ').value(2).toLongLong();
    };
    return largest(QStringLiteral("/proc/sys/net/ipv4/tcp_rmem"))
        + largest(QStringLiteral("/proc/sys/net/ipv4/tcp_wmem"));
}

// Serves one file on its own thread as fast as the client takes it, and counts what it has
// sent: the client's event loop may be busy while the server keeps sending. With `holdBody`
// the body follows the head only if the client is still connected that long after it.
class ThreadedFileServer
{
public:
    explicit ThreadedFileServer(qint64 size, std::chrono::milliseconds holdBody = {})
        : m_size(size)
        , m_holdBody(holdBody)
    { }
    QUrl url() const { return m_server.url(QStringLiteral("/models/")); }
    qint64 sent() const { return m_sent; }
    // Returns once the whole file is sent, or after `limit` if the client stops taking it.
    void waitForAllSent(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [this] { return m_sent == m_size; });
    }

private:
    void serve(int client)
    {
        char request[4096];
        ::recv(client, request, sizeof request, 0);
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_size)
            + "\r\nConnection: close\r\n\r\n";
        ::send(client, head.constData(), head.size(), MSG_NOSIGNAL);
        if (m_holdBody.count() > 0) {
            pollfd closed { client, POLLRDHUP, 0 };
            if (::poll(&closed, 1, int(m_holdBody.count())) != 0) {
                ::close(client);
                return;
            }
        }
        const QByteArray chunk(64 * 1024, 'm');
        while (m_sent < m_size) {
            const ssize_t written = ::send(client, chunk.constData(),
                size_t(std::min<qint64>(chunk.size(), m_size - m_sent)), MSG_NOSIGNAL);
            if (written <= 0) break;
            std::lock_guard lock(m_mutex);
            m_sent += written;
            m_changed.notify_all();
        }
        ::close(client);
    }

    qint64 m_size;
    std::chrono::milliseconds m_holdBody;
    std::atomic<qint64> m_sent { 0 };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Last: its thread ends before the members it uses.
    OneClientServer m_server { [this](int client) { serve(client); } };
};

// Answers one request with `answer` on its own thread: whatever the client does meanwhile,
// all of it is on the wire.
class CannedServer
{
public:
    explicit CannedServer(QByteArray answer)
        : m_answer(std::move(answer))
    { }
    QUrl url(const QString& path) const { return m_server.url(path); }

private:
    QByteArray m_answer;
    // Last: its thread ends before the answer it sends.
    OneClientServer m_server { [this](int client) {
        char request[4096];
        ::recv(client, request, sizeof request, 0);
        for (qsizetype at = 0; at < m_answer.size();) {
            const ssize_t sent = ::send(
                client, m_answer.constData() + at, size_t(m_answer.size() - at), MSG_NOSIGNAL);
            if (sent <= 0) break;
            at += sent;
        }
        ::shutdown(client, SHUT_WR);
        char rest[4096];
        while (::recv(client, rest, sizeof rest, 0) > 0) { }
        ::close(client);
    } };
};

} // namespace

class TestModelDownloader : public QObject
{
    Q_OBJECT
private slots:
    // q8_0 for every variant but large-v3, which the repository has only up to q5_0.
    void modelFileNames_data()
    {
        QTest::addColumn<WhisperModelVariant>("variant");
        QTest::addColumn<QString>("file");
        QTest::newRow("tiny") << WhisperModelVariant::tiny << "ggml-tiny-q8_0.bin";
        QTest::newRow("base.en") << WhisperModelVariant::baseEn << "ggml-base.en-q8_0.bin";
        QTest::newRow("large-v2") << WhisperModelVariant::largev2 << "ggml-large-v2-q8_0.bin";
        QTest::newRow("large-v3") << WhisperModelVariant::largev3 << "ggml-large-v3-q5_0.bin";
        QTest::newRow("large-v3-turbo")
            << WhisperModelVariant::largev3Turbo << "ggml-large-v3-turbo-q8_0.bin";
    }
    void modelFileNames()
    {
        QFETCH(WhisperModelVariant, variant);
        QFETCH(QString, file);
        QCOMPARE(platform::WhisperModelFile::fileNameFor(modelName(variant)), file);
    }

    void completeDownloadIsMovedIntoPlace()
    {
        Fixture f;
        const QByteArray body = payload(3 << 20);
        f.serve({ 200, body });
        QSignalSpy progress(f.downloader.get(), &platform::ModelDownloader::progress);
        const Result result = f.download();
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(contents(f.destination), body);
        QVERIFY(!QFileInfo::exists(platform::ModelDownloader::partPathFor(f.destination)));
        QVERIFY(!progress.isEmpty());
        const auto last = progress.last();
        QCOMPARE(last.at(0).toString(), kFile);
        QCOMPARE(last.at(1).toLongLong(), qint64(body.size()));
        QCOMPARE(last.at(2).toLongLong(), qint64(body.size()));
        for (const auto& step : progress)
            QVERIFY(step.at(1).toLongLong() <= step.at(2).toLongLong());
        QCOMPARE(f.server.requests.value(0).path, "/models/" + kFile.toUtf8());
    }

    void redirectsAreFollowed()
    {
        Fixture f;
        f.serve({ 302, {}, { { "Location", "/storage/blob" } } });
        f.server.route("GET", "/storage/blob", [](const auto&) {
            return Response { 200, "model bytes" };
        });
        const Result result = f.download();
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(contents(f.destination), QByteArray("model bytes"));
    }

    // Only the file's own head and body count against the bound: a redirect that comes with a
    // long body of its own (2 MB here, the bound 1 MB) is followed, and its body is not the
    // file. It failed with "the server answered HTTP 302 Found" and never asked for the file.
    void redirectWithALongBodyIsFollowed()
    {
        const QByteArray file = payload(4096);
        CannedServer fileServer(
            "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\nConnection: close\r\n\r\n" + file);
        const QByteArray redirectBody(2'000'000, 'r');
        CannedServer redirectServer(
            "HTTP/1.1 302 Found\r\nLocation: " + fileServer.url("/storage/" + kFile).toEncoded()
            + "\r\nContent-Length: " + QByteArray::number(redirectBody.size())
            + "\r\nConnection: close\r\n\r\n" + redirectBody);
        QTemporaryDir dir;
        const QString destination = dir.path() + "/Models/tiny/" + kFile;
        platform::ModelDownloader downloader(redirectServer.url("/models/"));
        const Result result
            = QCoro::waitFor(downloader.download(kFile, destination, {}, {}, 1'000'000));
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(contents(destination), file);
    }

    // Redirects that are not followed: each refused at its head with a reason and what the
    // user can do (the reason alone left them with nothing to try), asking for nothing more.
    // A chain stops after ten hops, as it did when Qt followed them.
    void redirectsRefused_data()
    {
        QTest::addColumn<QList<QByteArray>>("locations"); // per hop; "-": none at all
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        const QString nowhere = QStringLiteral("The download of ggml-tiny-q8_0.bin failed: the "
                                               "server redirected it without saying where to. "
                                               "Try again later, or from another network");
        QTest::newRow("no Location") << QList<QByteArray> { "-" } << nowhere << 1;
        QTest::newRow("an empty Location") << QList<QByteArray> { "" } << nowhere << 1;
        QTest::newRow("to another kind of address")
            << QList<QByteArray> { "ftp://127.0.0.1/" + kFile.toUtf8() }
            << QStringLiteral("The download of ggml-tiny-q8_0.bin was refused: the server "
                              "redirected it to an address that is not secure. If this network "
                              "has a sign-in page, sign in with a web browser first, then try "
                              "again")
            << 1;
        QList<QByteArray> chain;
        for (int hop = 1; hop <= 30; ++hop)
            chain.append("/hop/" + QByteArray::number(hop));
        QTest::newRow("a chain of 30")
            << chain
            << QStringLiteral("The download of ggml-tiny-q8_0.bin failed: the server "
                              "redirected it too many times. Try again later, or from another "
                              "network")
            << 11;
    }
    void redirectsRefused()
    {
        QFETCH(QList<QByteArray>, locations);
        QFETCH(QString, error);
        QFETCH(int, requests);
        Fixture f;
        // Every hop answers with a redirect to the next; past the last, the file.
        f.server.setFallback([&](const LocalHttpServer::Request&) {
            const qsizetype hop = f.server.requests.size() - 1;
            if (hop >= locations.size()) return Response { 200, "model bytes" };
            Response redirect { 302, "Moved" };
            if (locations.at(hop) != "-")
                redirect.headers.append({ "Location", locations.at(hop) });
            return redirect;
        });
        const Result result = f.download();
        QCOMPARE(result.error, error);
        QCOMPARE(f.server.requests.size(), requests);
        QVERIFY(f.leftNothing());
    }

    // A download that starts on HTTPS stays on it through redirects: the model host's own
    // redirect to its storage is followed, one down to plain HTTP is refused before anything
    // is asked there. The test trusts the TLS server's certificate for its duration.
    void redirectFromHttpsStaysOnHttps_data()
    {
        QTest::addColumn<bool>("toHttps");
        QTest::addColumn<QString>("error"); // empty: saved
        QTest::newRow("to HTTPS") << true << QString();
        QTest::newRow("down to HTTP")
            << false
            << QStringLiteral("The download of ggml-tiny-q8_0.bin was refused: the server "
                              "redirected it to an address that is not secure. If this network "
                              "has a sign-in page, sign in with a web browser first, then try "
                              "again");
    }
    void redirectFromHttpsStaysOnHttps()
    {
        QFETCH(bool, toHttps);
        QFETCH(QString, error);
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(UntrustedTlsServer::certificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
        const auto restore
            = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(before); });

        LocalHttpServer plain;
        QVERIFY(plain.listen());
        plain.route("GET", "/storage/" + kFile.toUtf8(), [](const auto&) {
            return Response { 200, "model bytes" };
        });
        UntrustedTlsServer tls;
        QVERIFY(tls.listen());
        const QByteArray storage
            = ((toHttps ? tls.url() : plain.url()).toString() + "/storage/" + kFile).toUtf8();
        tls.setAnswer([&](const QByteArray& path) -> QByteArray {
            if (path.startsWith("/storage/"))
                return "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\n"
                       "model bytes";
            return "HTTP/1.1 302 Found\r\nLocation: " + storage
                + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        });
        QTemporaryDir dir;
        const QString destination = dir.path() + "/Models/tiny/" + kFile;
        platform::ModelDownloader downloader(tls.url("/models/"));

        const Result result = QCoro::waitFor(downloader.download(kFile, destination));

        QCOMPARE(result.error, error);
        QCOMPARE(contents(destination), error.isEmpty() ? QByteArray("model bytes") : QByteArray());
        QVERIFY(plain.requests.isEmpty());
    }

    // A cancel while a redirected request waits for its answer ends the download.
    void cancelDuringARedirect()
    {
        Fixture f;
        f.serve({ 302, {}, { { "Location", "/storage/blob" } } });
        f.server.route("GET", "/storage/blob", [](const auto&) {
            return Response { 200, {}, {}, Response::Behaviour::neverAnswer };
        });
        auto token = std::make_shared<platform::CancelToken>();
        auto task = f.downloader->download(kFile, f.destination, token);
        QTRY_COMPARE(f.server.requests.size(), 2);
        token->cancel();
        const Result result = QCoro::waitFor(task);
        QVERIFY(result.cancelled && !result.ok);
        QVERIFY(f.leftNothing());
    }

    void failuresLeaveNothingBehind_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<QString>("error");
        Response cut { 200, payload(100000), {}, Response::Behaviour::dropAfterHeaders, 500000 };
        QTest::newRow("connection dropped") << cut << "ggml-tiny-q8_0.bin";
        QTest::newRow("not found") << Response { 404, "Entry not found" } << "HTTP 404";
        QTest::newRow("server error") << Response { 503, {} } << "HTTP 503";
        Response huge { 200, {}, {}, Response::Behaviour::dropAfterHeaders, qint64(1) << 52 };
        QTest::newRow("disk too small")
            << huge << "Not enough disk space to download ggml-tiny-q8_0.bin";
    }
    void failuresLeaveNothingBehind()
    {
        QFETCH(Response, response);
        QFETCH(QString, error);
        Fixture f;
        f.serve(response);
        const Result result = f.download();
        QVERIFY(!result.ok && !result.cancelled);
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        QVERIFY(f.leftNothing());
    }

    // A bound on the file: a chunked reply without a length is stopped once past it, a length
    // above it is refused before anything arrives, and a file within it is saved.
    void sizeBound_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<QString>("error"); // empty: saved
        const QString refused = QStringLiteral("The download of ggml-tiny-q8_0.bin was refused: "
                                               "the file is larger than 1.0 MB, more than this "
                                               "model can be");
        QTest::newRow("chunked, without a length, past the bound")
            << Response { 200, {}, {}, Response::Behaviour::flood, qint64(300) << 20 } << refused;
        QTest::newRow("a length above the bound")
            << Response { 200, {}, {}, Response::Behaviour::dropAfterHeaders, 1'000'001 }
            << refused;
        QTest::newRow("within the bound") << Response { 200, payload(1'000'000) } << QString();
    }
    void sizeBound()
    {
        QFETCH(Response, response);
        QFETCH(QString, error);
        Fixture f;
        f.serve(response);
        const QString part = platform::ModelDownloader::partPathFor(f.destination);
        qint64 largestPart = 0;
        connect(f.downloader.get(), &platform::ModelDownloader::progress, this,
            [&] { largestPart = std::max(largestPart, QFileInfo(part).size()); });
        const Result result
            = QCoro::waitFor(f.downloader->download(kFile, f.destination, {}, {}, 1'000'000));
        if (error.isEmpty()) {
            QVERIFY2(result.ok, qPrintable(result.error));
            QCOMPARE(QFileInfo(f.destination).size(), qint64(1'000'000));
            return;
        }
        QCOMPARE(result.error, error);
        QVERIFY(f.leftNothing());
        QVERIFY2(largestPart <= 1'000'000, qPrintable(QString::number(largestPart)));
    }

    // A length above the bound is refused on the head, before the body: this server sends
    // the body only to a client still there well after the head, and sends none of it.
    void lengthAboveTheBoundRefusedOnTheHead()
    {
        ThreadedFileServer server(qint64(2) << 30, 20s);
        QTemporaryDir dir;
        const QString destination = dir.path() + "/Models/tiny/" + kFile;
        platform::ModelDownloader downloader(server.url());
        const Result result
            = QCoro::waitFor(downloader.download(kFile, destination, {}, {}, 1'000'000));
        QCOMPARE(result.error,
            QStringLiteral("The download of ggml-tiny-q8_0.bin was refused: the file is larger "
                           "than 1.0 MB, more than this model can be"));
        QCOMPARE(server.sent(), qint64(0));
        QVERIFY(!QFileInfo::exists(platform::ModelDownloader::partPathFor(destination)));
    }

    // A disk that fills during the download: the error names the cause, not "Unknown error"
    // (the first short write sets none), and nothing of the file stays.
    void fullDiskIsNamed()
    {
        TinyDisk disk(256 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        LocalHttpServer server;
        QVERIFY(server.listen());
        const QByteArray body = payload(2 << 20);
        server.route("GET", "/models/" + kFile.toUtf8(), [&](const auto&) {
            return Response { 200, body, {}, Response::Behaviour::flood, qint64(body.size()) };
        });
        platform::ModelDownloader downloader(server.url("/models/"));
        const QString destination = disk.path() + "/Models/tiny/" + kFile;
        const Result result = QCoro::waitFor(downloader.download(kFile, destination));
        QVERIFY(!result.ok && !result.cancelled);
        QCOMPARE(result.error,
            "Cannot save " + platform::ModelDownloader::partPathFor(destination)
                + ": No space left on device");
        QVERIFY(!QFileInfo::exists(platform::ModelDownloader::partPathFor(destination)));
        QVERIFY(!QFileInfo::exists(destination));
    }

    void unreachableHostIsNoNetwork()
    {
        Fixture f;
        const quint16 port = f.server.port();
        f.server.close();
        platform::ModelDownloader downloader(
            QUrl(QStringLiteral("http://127.0.0.1:%1/models/").arg(port)));
        const Result result = QCoro::waitFor(downloader.download(kFile, f.destination));
        QVERIFY2(result.error.startsWith("No network connection: cannot reach 127.0.0.1"),
            qPrintable(result.error));
        QVERIFY(f.leftNothing());
    }

    void rejectedFileIsDeleted()
    {
        Fixture f;
        f.serve({ 200, "<html>captive portal</html>" });
        QString checked;
        const Result result = f.download([&checked](const QString& path) {
            checked = path;
            return QStringLiteral("not a Whisper model file (bad magic)");
        });
        QCOMPARE(checked, platform::ModelDownloader::partPathFor(f.destination));
        QCOMPARE(result.error,
            QString("The downloaded file ggml-tiny-q8_0.bin is not a usable "
                    "Whisper model: not a Whisper model file (bad magic)"));
        QVERIFY(f.leftNothing());
    }

    void cancelStopsTheTransfer()
    {
        Fixture f;
        f.serve({ 200, {}, {}, Response::Behaviour::neverAnswer });
        auto token = std::make_shared<platform::CancelToken>();
        auto task = f.downloader->download(kFile, f.destination, token);
        QTRY_COMPARE(f.server.requests.size(), 1);
        token->cancel();
        const Result result = QCoro::waitFor(task);
        QVERIFY(result.cancelled && !result.ok);
        QVERIFY(f.leftNothing());
    }

    // The transfer goes no faster than the writes: the reply holds at most its read buffer, not
    // the file. Unbounded, up to the whole file sat in memory before it was written. What the
    // server has sent and we have not written also sits in the kernel's socket buffers, which
    // grow up to their limits while the app is slow to read (on a busy machine, 38 MB here):
    // those are allowed for, the process's own share is a few MB.
    void transferWaitsForTheWrites()
    {
        QVERIFY(socketBuffersLimit() > 0);
        const qint64 bound = socketBuffersLimit() + (qint64(8) << 20);
        const qint64 size = std::max(qint64(256) << 20, 4 * bound);
        ThreadedFileServer server(size);
        QTemporaryDir dir;
        const QString destination = dir.path() + "/Models/tiny/" + kFile;
        const QString part = platform::ModelDownloader::partPathFor(destination);
        platform::ModelDownloader downloader(server.url());
        qint64 ahead = 0;
        connect(&downloader, &platform::ModelDownloader::progress, this,
            [&] { ahead = std::max(ahead, server.sent() - QFileInfo(part).size()); });
        const Result result = QCoro::waitFor(downloader.download(kFile, destination));
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(QFileInfo(destination).size(), size);
        qInfo("at most %lld bytes ahead of the writes, bound %lld", ahead, bound);
        QVERIFY2(ahead < bound,
            qPrintable(QStringLiteral("%1 bytes ahead, bound %2").arg(ahead).arg(bound)));
    }

    // A server that keeps the connection alive with a trickle never trips the stall time-out;
    // under 1 KB/s over a minute the download fails.
    void tooSlowDownloadFails()
    {
        Fixture f;
        f.serve({ 200, payload(100 * 1024), {}, Response::Behaviour::holdOpen, 1 << 20 });
        bool finished = false;
        Result result;
        QCoro::connect(f.downloader->download(kFile, f.destination), this, [&](Result r) {
            result = r;
            finished = true;
        });
        const QString part = platform::ModelDownloader::partPathFor(f.destination);
        QTRY_VERIFY(QFileInfo(part).size() > 60 * 1024);
        // The first minute brought 100 KB: fast enough.
        f.clock.advance(60s);
        QCoreApplication::processEvents();
        QVERIFY(!finished);
        // The second brought nothing.
        f.clock.advance(60s);
        QTRY_VERIFY(finished);
        QCOMPARE(result.error,
            QString("The download of ggml-tiny-q8_0.bin is too slow: less than 1 KB/s for 60 s"));
        QVERIFY(f.leftNothing());
    }

    // Two requests for one file: the second waits for the first and then finds it in place,
    // instead of writing the same partial file at the same time.
    void secondRequestWaitsForTheFirst()
    {
        Fixture f;
        const QByteArray body = payload(1 << 20);
        f.serve({ 200, body });
        platform::ModelDownloader other(f.server.url("/models/"));
        auto first = f.downloader->download(kFile, f.destination);
        auto second = other.download(kFile, f.destination);
        const Result a = QCoro::waitFor(first);
        const Result b = QCoro::waitFor(second);
        QVERIFY2(a.ok && b.ok, qPrintable(a.error + b.error));
        QCOMPARE(f.server.requests.size(), 1);
        QCOMPARE(contents(f.destination), body);
    }

    void waitingRequestCanBeCancelled()
    {
        Fixture f;
        f.serve({ 200, {}, {}, Response::Behaviour::neverAnswer });
        auto firstToken = std::make_shared<platform::CancelToken>();
        auto secondToken = std::make_shared<platform::CancelToken>();
        auto first = f.downloader->download(kFile, f.destination, firstToken);
        auto second = f.downloader->download(kFile, f.destination, secondToken);
        QTRY_COMPARE(f.server.requests.size(), 1);
        secondToken->cancel();
        QVERIFY(QCoro::waitFor(second).cancelled);
        firstToken->cancel();
        QVERIFY(QCoro::waitFor(first).cancelled);
        QCOMPARE(f.server.requests.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestModelDownloader)
#include "tst_modeldownloader.moc"
