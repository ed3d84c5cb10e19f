#include "platform/ModelDownloader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QStorageInfo>
#include <QtConcurrent>

#include <QCoroFuture>
#include <QCoroSignal>

#include "platform/AtomicFileWrite.h"
#include "platform/Log.h"
#include "platform/ReplyFinished.h"

namespace platform {
namespace {

constexpr int kStallTimeoutMs = 30000;
// The reply hands over at most this much before we have written it: at loopback speed the
// transfer outran the writes and held up to the whole file in memory, and the UI stalled.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// Until a head is judged: a redirect's body is thrown away, and a hostile one may not end.
constexpr qint64 kHeadReadBufferBytes = 64 * 1024;
// The model host redirects once or twice (to its storage); each hop costs a request and its head.
constexpr int kMaxRedirects = 10;
// A server that trickles a byte now and then never trips the stall time-out: below 1 KB/s over
// a whole minute the download fails.
constexpr std::chrono::seconds kSpeedWindow { 60 };
constexpr qint64 kMinimumBytesPerWindow = 1024 * 60;

// Destinations being downloaded in this process, and a signal when one is given up.
class Turns : public QObject
{
    Q_OBJECT
public:
    static Turns& ofProcess()
    {
        static auto* turns = new Turns;
        return *turns;
    }
    QSet<QString> busy;

signals:
    void released();
};

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

QString tooLarge(const QString& fileName, qint64 maxBytes)
{
    return QStringLiteral("The download of %1 was refused: the file is larger than %2, more "
                          "than this model can be")
        .arg(fileName, megabytes(maxBytes));
}

QString networkError(const QNetworkReply& reply, const QString& fileName)
{
    const QString host = reply.request().url().host();
    switch (reply.error()) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("No network connection: cannot reach %1 to download %2 (%3)")
            .arg(host, fileName, reply.errorString());
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("The download of %1 stalled: no data for %2 s")
            .arg(fileName)
            .arg(kStallTimeoutMs / 1000);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("The download of %1 failed: the secure connection to %2 could not "
                              "be verified (%3)")
            .arg(fileName, host, reply.errorString());
    default:
        return QStringLiteral("The download of %1 was interrupted (%2)")
            .arg(fileName, reply.errorString());
    }
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307
        || status == 308;
}

// Why the redirect in `reply` to `from` is not followed, or an empty string. It may stay on
// HTTPS or move up to it, never down to plain HTTP nor to another kind of address.
QString redirectRefusal(
    const QNetworkReply& reply, const QUrl& from, int redirects, const QString& fileName)
{
    const QByteArray location = reply.rawHeader("Location").trimmed();
    const QUrl to = from.resolved(QUrl::fromEncoded(location));
    // Each says what the user can do: a faulty server may mend, and a network that stops
    // HTTPS (a sign-in page, a proxy) can be signed in to or avoided.
    if (location.isEmpty() || !QUrl::fromEncoded(location).isValid() || !to.isValid())
        return QStringLiteral("The download of %1 failed: the server redirected it without "
                              "saying where to. Try again later, or from another network")
            .arg(fileName);
    if (redirects >= kMaxRedirects)
        return QStringLiteral("The download of %1 failed: the server redirected it too many "
                              "times. Try again later, or from another network")
            .arg(fileName);
    const QString https = QStringLiteral("https");
    const QString http = QStringLiteral("http");
    if (to.scheme() != https && !(to.scheme() == http && from.scheme() == http))
        return QStringLiteral("The download of %1 was refused: the server redirected it to an "
                              "address that is not secure. If this network has a sign-in "
                              "page, sign in with a web browser first, then try again")
            .arg(fileName);
    return {};
}

} // namespace

QUrl ModelDownloader::defaultBaseUrl()
{
    return QUrl(QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main/"));
}

ModelDownloader::ModelDownloader(const QUrl& baseUrl, QObject* parent)
    : ModelDownloader(baseUrl, Clock::system(), parent)
{ }

ModelDownloader::ModelDownloader(const QUrl& baseUrl, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_baseUrl(baseUrl)
    , m_clock(clock)
{ }

QString ModelDownloader::partPathFor(const QString& destination)
{
    const QFileInfo info(destination);
    return QFileInfo(info.absolutePath()).absolutePath() + u'/' + info.fileName()
        + QStringLiteral(".part");
}

QCoro::Task<ModelDownloader::Result> ModelDownloader::download(QString fileName,
    QString destination, std::shared_ptr<CancelToken> token, Verifier verify, qint64 maxBytes)
{
    if (!token) token = std::make_shared<CancelToken>();
    Turns& turns = Turns::ofProcess();
    while (turns.busy.contains(destination)) {
        const auto wake = connect(token.get(), &CancelToken::cancelled, &turns, &Turns::released);
        co_await qCoro(&turns, &Turns::released);
        disconnect(wake);
        if (token->isCancelled()) co_return Result { false, true, {} };
    }
    // The one before may have finished it.
    if (QFileInfo::exists(destination)) co_return Result { true, false, {} };

    turns.busy.insert(destination);
    Result result = co_await fetch(fileName, destination, token, verify, maxBytes);
    turns.busy.remove(destination);
    emit turns.released();
    co_return result;
}

QCoro::Task<ModelDownloader::Result> ModelDownloader::fetch(const QString& fileName,
    const QString& destination, const std::shared_ptr<CancelToken>& token, const Verifier& verify,
    qint64 maxBytes)
{
    auto failed = [](const QString& error) { return Result { false, false, error }; };
    const QString part = partPathFor(destination);
    QDir().mkpath(QFileInfo(part).absolutePath());
    QFile::remove(part);
    QFile file(part);
    // Unbuffered: every chunk's write is checked when it happens, not at a later flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        co_return failed(QStringLiteral("Cannot save %1: %2").arg(part, file.errorString()));

    QUrl url = m_baseUrl;
    url.setPath(
        url.path() + (url.path().endsWith(u'/') ? QString() : QStringLiteral("/")) + fileName);
    logOut(QStringLiteral("[ModelDownloader] Downloading ") + url.toString());

    QNetworkReply* reply = nullptr;
    QString failure;
    qint64 expected = -1;
    int lastStep = -1;
    qint64 lastReceived = -1;
    // Counted as written: Qt reports progress only now and then.
    qint64 written = 0;
    qint64 writtenAtWindowStart = 0;

    // Over the whole download, redirects included.
    const auto speedCheck = m_clock.createTicker();
    connect(speedCheck.get(), &Ticker::tick, this, [&] {
        if (!reply || reply->isFinished()) return;
        if (written - writtenAtWindowStart < kMinimumBytesPerWindow && failure.isEmpty()) {
            failure = QStringLiteral("The download of %1 is too slow: less than 1 KB/s for %2 s")
                          .arg(fileName)
                          .arg(kSpeedWindow.count());
            reply->abort();
        }
        writtenAtWindowStart = written;
    });
    speedCheck->start(kSpeedWindow);

    for (int redirects = 0;; ++redirects) {
        QNetworkRequest request(url);
        // Redirects are followed here, not by Qt: Qt reads a redirect's whole body before it
        // follows, and an endless one for ever. Here a redirect ends at its head.
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(kStallTimeoutMs);
        request.setHeader(
            QNetworkRequest::UserAgentHeader, QStringLiteral("Quillmar/" QUILLMAR_VERSION));
        // The file as it is: Qt would inflate a compressed one on the main thread.
        request.setRawHeader("Accept-Encoding", "identity");
        reply = m_network.get(request);
        reply->setReadBufferSize(kHeadReadBufferBytes);
        bool headChecked = false;
        QUrl next;

        auto checkHead = [&] {
            headChecked = true;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (isRedirect(status)) {
                const QString refused = redirectRefusal(*reply, url, redirects, fileName);
                if (refused.isEmpty())
                    next = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location").trimmed()));
                else
                    failure = refused;
                // Its body is never read.
                reply->abort();
                return;
            }
            // The file's own bound, now that the request surely runs: Qt drops a size set
            // before its network thread has taken the request up.
            reply->setReadBufferSize(kReadBufferBytes);
            if (status != 200) {
                failure = QStringLiteral("The download of %1 failed: the server answered HTTP %2 "
                                         "%3")
                              .arg(fileName)
                              .arg(status)
                              .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                       .toString())
                              .trimmed();
            } else if (const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed();
                       !encoding.isEmpty() && encoding.toLower() != "identity") {
                failure = QStringLiteral("The download of %1 failed: the server sent it "
                                         "compressed (%2)")
                              .arg(fileName, QString::fromLatin1(encoding));
            } else {
                bool known = false;
                expected = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
                if (!known) expected = -1;
                const qint64 free = QStorageInfo(QFileInfo(part).absolutePath()).bytesAvailable();
                if (maxBytes > 0 && expected > maxBytes)
                    failure = tooLarge(fileName, maxBytes);
                else if (expected > 0 && free >= 0 && free < expected)
                    failure = QStringLiteral("Not enough disk space to download %1: %2 needed, "
                                             "%3 free")
                                  .arg(fileName, megabytes(expected), megabytes(free));
            }
            // Nothing more of this reply is read: an error page could go on without end, and a
            // file that cannot fit must not arrive.
            if (!failure.isEmpty()) reply->abort();
        };
        auto drain = [&] {
            if (!headChecked) checkHead();
            if (!failure.isEmpty() || !next.isEmpty() || !reply->isOpen()) return;
            const QByteArray chunk = reply->readAll();
            if (chunk.isEmpty()) return;
            written += chunk.size();
            // Without a length nothing else would stop a server that never ends the file.
            if (maxBytes > 0 && written > maxBytes) {
                failure = tooLarge(fileName, maxBytes);
                reply->abort();
            } else if (const auto error = writeAll(file, chunk)) {
                failure = QStringLiteral("Cannot save %1: %2").arg(part, *error);
                reply->abort();
            }
        };
        // The head is judged as soon as it arrives, before any of the body: a file announced
        // too large is refused while the server can have pushed no more than a socket buffer
        // of it.
        connect(reply, &QNetworkReply::metaDataChanged, this, [&] {
            if (!headChecked) checkHead();
        });
        connect(reply, &QNetworkReply::readyRead, this, drain);
        connect(reply, &QNetworkReply::downloadProgress, this, [&](qint64 received, qint64 total) {
            if (!headChecked || !next.isEmpty()) return;
            const int step = total > 0 ? int(received * 100 / total) : int(received >> 20);
            if (step == lastStep) return;
            lastStep = step;
            lastReceived = received;
            if (total > 0 && step % 10 == 0)
                logOut(QStringLiteral("[ModelDownloader] %1: %2% of %3")
                           .arg(fileName)
                           .arg(step)
                           .arg(megabytes(total)));
            emit progress(fileName, received, total);
        });
        connect(token.get(), &CancelToken::cancelled, reply, &QNetworkReply::abort);
        if (token->isCancelled()) reply->abort();

        co_await ReplyFinished { reply };
        // A reply without a body never signals readyRead.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (!headChecked && answered && failure.isEmpty() && !token->isCancelled()) checkHead();
        if (failure.isEmpty() && next.isEmpty() && reply->error() == QNetworkReply::NoError)
            drain();
        reply->disconnect(this);
        token->disconnect(reply);
        reply->deleteLater();
        if (next.isEmpty() || !failure.isEmpty() || token->isCancelled()) break;
        // The host only: the address may carry a signed, short-lived key.
        logOut(QStringLiteral("[ModelDownloader] Redirected to ") + next.host());
        url = next;
    }
    speedCheck->stop();
    speedCheck->disconnect(this);
    file.close();

    auto discard = [&](Result result) {
        QFile::remove(part);
        if (!result.ok && !result.cancelled)
            logOut(QStringLiteral("[ModelDownloader] ") + result.error);
        return result;
    };
    if (token->isCancelled()) co_return discard({ false, true, {} });
    if (!failure.isEmpty()) co_return discard(failed(failure));
    if (reply->error() != QNetworkReply::NoError)
        co_return discard(failed(networkError(*reply, fileName)));
    if (file.error() != QFile::NoError)
        co_return discard(
            failed(QStringLiteral("Cannot save %1: %2").arg(part, file.errorString())));
    const qint64 size = QFileInfo(part).size();
    if (expected >= 0 && size != expected)
        co_return discard(failed(QStringLiteral("The download of %1 was incomplete: %2 of %3 bytes")
                                     .arg(fileName)
                                     .arg(size)
                                     .arg(expected)));

    if (verify) {
        auto check = QtConcurrent::run(verify, part);
        const QString problem = co_await check;
        if (!problem.isEmpty())
            co_return discard(
                failed(QStringLiteral("The downloaded file %1 is not a usable Whisper "
                                      "model: %2")
                           .arg(fileName, problem)));
    }
    QDir().mkpath(QFileInfo(destination).absolutePath());
    // rename(2) replaces atomically: no reader ever sees half a file at the destination.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(destination).constData())
        != 0)
        co_return discard(failed(QStringLiteral("Cannot move %1 into place: %2")
                                     .arg(part, QString::fromLocal8Bit(std::strerror(errno)))));
    if (lastReceived != size) emit progress(fileName, size, size);
    logOut(QStringLiteral("[ModelDownloader] Saved ") + destination);
    co_return Result { true, false, {} };
}

} // namespace platform

#include "ModelDownloader.moc"
