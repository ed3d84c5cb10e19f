/*
 * Checks a release feed over HTTP for a version newer than the running one and answers through
 * alerts. checkForUpdatesIfNeeded gates the launch check on the feed address, the stored
 * auto-check switch and the last check time, then defers checkForUpdatesInBackground;
 * checkForUpdates is the user's own check. Both await fetchLatestRelease, which folds every ending
 * into a FetchResult holding a release or an UpdateError. They record the check time only on
 * success and pass a newer release to offer, which publishes it through the properties, before the
 * update alert. The store keeps the last check date, the skipped version and the auto-check
 * switch.
 */
#include "desktop/UpdateService.h"

#include <algorithm>

#include <chrono>
#include <cmath>
#include <memory>

#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Prompter.h"
#include "platform/ReplyFinished.h"
#include "platform/ReplySizeLimit.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"
#include "desktop/AppRelease.h"
#include "desktop/TextTruncation.h"

using platform::logOut;

namespace {

// Addresses must be absolute and strictly valid: "releases.json" is relative and gives nothing, as
// does empty text.
std::optional<QUrl> addressFrom(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative()) return std::nullopt;
    return url;
}

// The numbers of a version, or nothing when a piece is anything but ASCII digits within the
// 64-bit range: "v1.2", "5\n" or " 5" are not versions to offer anyone.
std::optional<QList<qint64>> versionNumbers(const QString& version)
{
    // SkipEmptyParts reads "1..2" as [1, 2], and an empty version gives an empty list, which
    // compares as all zeros.
    QList<qint64> numbers;
    for (const QString& piece : version.split(u'.', Qt::SkipEmptyParts)) {
        const bool digits = std::all_of(
            piece.cbegin(), piece.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digits) return std::nullopt;
        bool ok = false;
        // The digit test alone passes "99999999999999999999"; toLongLong then fails on the
        // overflow and the version is refused.
        const qint64 value = piece.toLongLong(&ok);
        if (!ok) return std::nullopt;
        numbers.append(value);
    }
    return numbers;
}

QString errorCodeName(QNetworkReply::NetworkError error)
{
    // The enum's key name gives log text such as "ConnectionRefusedError"; a value with no key
    // falls back to its number.
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(int(error));
}

} // namespace

UpdateService::UpdateService(platform::UserDefaults& store, platform::Clock& clock,
    platform::Prompter& prompter, platform::UrlOpener& opener, QString updateCheckURL,
    QString currentVersion, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
    , m_prompter(prompter)
    , m_opener(opener)
    , m_updateCheckURL(std::move(updateCheckURL))
    , m_currentVersion(currentVersion.isEmpty() ? QStringLiteral("1.0.0") : currentVersion)
{
    // Written only when absent, so a user who turned auto-checking off keeps that choice, and a
    // new install starts with it on.
    if (!m_store.contains(autoCheckEnabledKey)) m_store.setBool(autoCheckEnabledKey, true);
}

std::optional<QDateTime> UpdateService::lastCheckDate() const
{
    return m_store.date(lastCheckKey);
}

void UpdateService::setLastCheckDate(const std::optional<QDateTime>& date)
{
    // Removing the key lets lastCheckDate report no date, which the launch gate treats as never
    // checked.
    if (date)
        m_store.setDate(lastCheckKey, *date);
    else
        m_store.remove(lastCheckKey);
}

void UpdateService::checkForUpdatesIfNeeded()
{
    if (!hasFeed()) {
        logOut(QStringLiteral("[UpdateService] This build has no release feed; not checking"));
        return;
    }
    if (!m_store.boolean(autoCheckEnabledKey).value_or(false)) return;
    if (const auto last = lastCheckDate()) {
        // For example, a last check 7 200 000 ms ago gives 7200 s, below the 86400 s interval, so
        // this launch skips and logs 2 hours. A date in the future gives a negative time and also
        // skips.
        const double elapsed = double(last->msecsTo(m_clock.now())) / 1000.0;
        if (elapsed < autoCheckInterval) {
            logOut(
                QStringLiteral("[UpdateService] Skipping auto-check, last check was %1 hours ago")
                    .arg(qint64(std::trunc(elapsed / 3600.0))));
            return;
        }
    }
    // Deferred to the next event-loop turn so the caller returns at once; the returned Task is not
    // kept.
    QTimer::singleShot(0, this, [this] { checkForUpdatesInBackground(); });
}

QCoro::Task<> UpdateService::checkForUpdatesInBackground()
{
    const FetchResult result = co_await fetchLatestRelease();
    // A failed background check shows no alert and leaves the last check date alone, so the next
    // launch tries again.
    if (result.error) {
        logOut(QStringLiteral("[UpdateService] Background update check failed: ")
            + result.error->plainText());
        co_return;
    }
    setLastCheckDate(m_clock.now());
    const LatestRelease& release = *result.release;
    if (!release.isNewer) co_return;
    // Only the background check honours a skipped version; the user's own check offers it
    // regardless.
    if (m_store.string(skippedVersionKey) == release.version) {
        logOut(QStringLiteral("[UpdateService] User skipped version ") + release.version);
        co_return;
    }
    offer(release);
    co_await showUpdateAlert(release.version, release.releaseNotes, release.downloadURL);
}

QCoro::Task<> UpdateService::checkForUpdates()
{
    if (!hasFeed()) {
        logOut(QStringLiteral("[UpdateService] This build has no release feed; not checking"));
        co_return;
    }
    // Not a guard: a second check started meanwhile runs as well.
    setCheckingForUpdates(true);
    const FetchResult result = co_await fetchLatestRelease();
    if (result.error) {
        logOut(QStringLiteral("[UpdateService] Error checking for updates: ")
            + result.error->plainText());
        // The alert is awaited before the busy flag is cleared, so the flag stays set while it is
        // open.
        co_await showCheckFailedAlert(*result.error);
        setCheckingForUpdates(false);
        co_return;
    }
    setLastCheckDate(m_clock.now());
    const LatestRelease& release = *result.release;
    if (release.isNewer) {
        offer(release);
        co_await showUpdateAlert(release.version, release.releaseNotes, release.downloadURL);
    } else {
        co_await showUpToDateAlert();
    }
    setCheckingForUpdates(false);
}

// Sends one GET for the feed and reports the first of these that applies: bad address, time-out,
// oversized reply, no HTTP status, a status other than 200, a reply error, an undecodable body, an
// invalid release. Otherwise it returns the release, with isNewer computed against the running
// version.
QCoro::Task<UpdateService::FetchResult> UpdateService::fetchLatestRelease()
{
    const auto feed = addressFrom(m_updateCheckURL);
    if (!feed) co_return FetchResult { std::nullopt, UpdateError::invalidURL() };

    QNetworkRequest request(*feed);
    // The cache is neither read nor written, so every check asks the server afresh.
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    platform::ReplySizeLimit::askUncompressed(request);
    // The deleter runs on every co_return path, so the reply is freed on a later event-loop turn
    // whichever way the coroutine ends.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        m_network.get(request), [](QNetworkReply* r) { r->deleteLater(); });

    // A total limit, not an inactivity one: a feed that trickles still ends at 15 s.
    bool timedOut = false;
    const auto deadline = m_clock.createTicker();
    QNetworkReply* raw = reply.get();
    auto* sizeLimit = new platform::ReplySizeLimit(raw);
    connect(deadline.get(), &platform::Ticker::tick, raw, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    deadline->start(std::chrono::milliseconds(requestTimeoutMs));
    co_await platform::ReplyFinished { raw };
    deadline->stop();

    // Tested first: abort() leaves Qt's cancellation error on the reply, which would otherwise be
    // reported instead of the time-out.
    if (timedOut)
        co_return FetchResult { std::nullopt,
            UpdateError::transport(
                QStringLiteral("TimeoutError"), QStringLiteral("The request timed out.")) };
    if (sizeLimit->exceeded())
        co_return FetchResult { std::nullopt,
            UpdateError::transport(
                QStringLiteral("ReplyTooLargeError"), sizeLimit->description()) };
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer: a reply error is named through errorCodeName, and a reply
    // with neither a status nor an error is a plain networkError.
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            co_return FetchResult { std::nullopt,
                UpdateError::transport(errorCodeName(reply->error()), reply->errorString()) };
        co_return FetchResult { std::nullopt, UpdateError::networkError() };
    }
    // Any other status is a networkError; its code appears only in the log.
    if (status.toInt() != 200) {
        logOut(QStringLiteral("[UpdateService] HTTP error: %1").arg(status.toInt()));
        co_return FetchResult { std::nullopt, UpdateError::networkError() };
    }
    if (reply->error() != QNetworkReply::NoError)
        co_return FetchResult { std::nullopt,
            UpdateError::transport(errorCodeName(reply->error()), reply->errorString()) };

    const platform::DecodedContent content = sizeLimit->body();
    if (!content.body)
        co_return FetchResult { std::nullopt,
            UpdateError::transport(content.tooLarge ? QStringLiteral("ReplyTooLargeError")
                                                    : QStringLiteral("UnknownContentError"),
                content.error) };
    QString decodeError;
    const auto release = AppRelease::fromJson(*content.body, &decodeError);
    if (!release) co_return FetchResult { std::nullopt, UpdateError::decoding(decodeError) };

    // If either string fails to parse as a version, isNewer is false and the release is logged but
    // not offered.
    const bool newer = isNewer(release->version, m_currentVersion);
    logOut(QStringLiteral("[UpdateService] Current: %1, Latest: %2, hasUpdate: %3")
               .arg(m_currentVersion, release->version,
                   newer ? QStringLiteral("true") : QStringLiteral("false")));
    // An invalid download address becomes none, and the alert's download button then opens
    // nothing.
    co_return FetchResult { LatestRelease { newer, release->version, release->releaseNotes,
                                addressFrom(release->downloadURL) },
        std::nullopt };
}

// Compares piece by piece, padding the shorter list with zeros: "1.10" beats "1.9" since 10 > 9,
// "1.2" equals "1.2.0", and an equal or unparsable pair gives false.
bool UpdateService::isNewer(const QString& latest, const QString& current)
{
    const auto latestNumbers = versionNumbers(latest);
    const auto currentNumbers = versionNumbers(current);
    if (!latestNumbers || !currentNumbers) return false;
    const QList<qint64>& a = *latestNumbers;
    const QList<qint64>& b = *currentNumbers;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = a.value(i, 0);
        const qint64 y = b.value(i, 0);
        if (x != y) return x > y;
    }
    return false;
}

QCoro::Task<> UpdateService::showUpdateAlert(
    QString version, std::optional<QString> notes, std::optional<QUrl> url)
{
    platform::Alert alert;
    alert.messageText = QStringLiteral("Update Available");
    alert.informativeText = QStringLiteral("A new version of Quillmar (%1) is available. You are "
                                           "currently using version %2.")
                                .arg(version, m_currentVersion);
    // Notes are cut to releaseNotesLimit grapheme clusters; empty or absent notes add nothing.
    if (notes && !notes->isEmpty())
        alert.informativeText
            += QStringLiteral("\n\nWhat's New:\n") + firstCharacters(*notes, releaseNotesLimit);
    alert.buttons = { QStringLiteral("Download Update"), QStringLiteral("Remind Me Later"),
        QStringLiteral("Skip This Version") };
    alert.cancelButton = 1;
    // The choice is an index into buttons: 0 downloads, 2 skips, and 1 changes nothing, so the
    // next check offers the same version again.
    const int choice = co_await m_prompter.showAlert(alert);
    if (choice == 0 && url) {
        // The feed is outside input: only a web address over TLS is handed to the desktop.
        if (url->scheme() == QStringLiteral("https"))
            m_opener.openUrl(*url);
        else
            logOut(QStringLiteral("[UpdateService] Not opening the download address %1: only "
                                  "https addresses are opened")
                       .arg(url->toString()));
    } else if (choice == 2) {
        // checkForUpdatesInBackground compares against this and stays silent about this version
        // until a different one is published.
        m_store.setString(skippedVersionKey, version);
    }
}

QCoro::Task<> UpdateService::showUpToDateAlert()
{
    platform::Alert alert;
    alert.messageText = QStringLiteral("You're Up to Date");
    alert.informativeText
        = QStringLiteral("Quillmar %1 is the latest version.").arg(m_currentVersion);
    alert.buttons = { QStringLiteral("OK") };
    co_await m_prompter.showAlert(alert);
}

QCoro::Task<> UpdateService::showCheckFailedAlert(UpdateError error)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::warning;
    alert.messageText = QStringLiteral("Update Check Failed");
    alert.informativeText
        = QStringLiteral("Unable to check for updates. Please try again later.\n\nError: ")
        + error.errorDescription();
    alert.buttons = { QStringLiteral("OK") };
    co_await m_prompter.showAlert(alert);
}

// Sets every field and emits each change signal even for an unchanged value; updateAvailable
// changes once, since nothing in this class sets it back to false.
void UpdateService::offer(const LatestRelease& release)
{
    m_latestVersion = release.version;
    emit latestVersionChanged(m_latestVersion);
    m_releaseNotes = release.releaseNotes;
    emit releaseNotesChanged(m_releaseNotes);
    m_downloadURL = release.downloadURL;
    emit downloadURLChanged(m_downloadURL);
    if (!m_updateAvailable) {
        m_updateAvailable = true;
        emit updateAvailableChanged(true);
    }
}

void UpdateService::setCheckingForUpdates(bool value)
{
    if (value == m_isCheckingForUpdates) return;
    m_isCheckingForUpdates = value;
    emit isCheckingForUpdatesChanged(value);
}
