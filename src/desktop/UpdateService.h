#pragma once

#include <optional>

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include "desktop/UpdateError.h"

namespace platform {
class Clock;
class Prompter;
class UrlOpener;
class UserDefaults;
} // namespace platform

// Looks at the release feed for a newer version: quietly at launch (at most once a day, a
// skipped version stays quiet), or when the user asks, always answering with an alert.
// Nothing is downloaded: "Download Update" opens the release's https address.
class UpdateService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool isCheckingForUpdates READ isCheckingForUpdates NOTIFY isCheckingForUpdatesChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(std::optional<QString> latestVersion READ latestVersion NOTIFY latestVersionChanged)
    Q_PROPERTY(std::optional<QUrl> downloadURL READ downloadURL NOTIFY downloadURLChanged)
    Q_PROPERTY(std::optional<QString> releaseNotes READ releaseNotes NOTIFY releaseNotesChanged)
public:
    static inline const QString lastCheckKey = QStringLiteral("lastUpdateCheck");
    static inline const QString skippedVersionKey = QStringLiteral("skippedVersion");
    static inline const QString autoCheckEnabledKey = QStringLiteral("autoCheckForUpdates");
    static constexpr double autoCheckInterval = 86400.0;
    static constexpr int requestTimeoutMs = 15000;
    static constexpr int releaseNotesLimit = 500;

    struct LatestRelease
    {
        bool isNewer = false;
        QString version;
        std::optional<QString> releaseNotes;
        std::optional<QUrl> downloadURL; // none when the feed's text is no valid address
    };
    struct FetchResult
    {
        std::optional<LatestRelease> release;
        std::optional<UpdateError> error;
    };

    // An empty currentVersion counts as "1.0.0".
    UpdateService(platform::UserDefaults& store, platform::Clock& clock,
        platform::Prompter& prompter, platform::UrlOpener& opener, QString updateCheckURL,
        QString currentVersion, QObject* parent = nullptr);
    // The feed address and the version are fixed when the product is built.

    bool isCheckingForUpdates() const { return m_isCheckingForUpdates; }
    bool updateAvailable() const { return m_updateAvailable; }
    std::optional<QString> latestVersion() const { return m_latestVersion; }
    std::optional<QUrl> downloadURL() const { return m_downloadURL; }
    std::optional<QString> releaseNotes() const { return m_releaseNotes; }
    QString updateCheckURL() const { return m_updateCheckURL; }
    // A build made without a feed address has nothing to ask: it makes no request at all.
    bool hasFeed() const { return !m_updateCheckURL.isEmpty(); }
    QString currentVersion() const { return m_currentVersion; }

    // The launch-time gate: may start a background check and returns at once.
    void checkForUpdatesIfNeeded();
    QCoro::Task<> checkForUpdatesInBackground();
    // The user's check from the menu: always ends with an alert.
    QCoro::Task<> checkForUpdates();
    QCoro::Task<FetchResult> fetchLatestRelease();

    static bool isNewer(const QString& latest, const QString& current);

    std::optional<QDateTime> lastCheckDate() const;
    void setLastCheckDate(const std::optional<QDateTime>& date);

    QCoro::Task<> showUpdateAlert(
        QString version, std::optional<QString> notes, std::optional<QUrl> url);
    QCoro::Task<> showUpToDateAlert();
    QCoro::Task<> showCheckFailedAlert(UpdateError error);

signals:
    void isCheckingForUpdatesChanged(bool value);
    void updateAvailableChanged(bool value);
    void latestVersionChanged(const std::optional<QString>& value);
    void downloadURLChanged(const std::optional<QUrl>& value);
    void releaseNotesChanged(const std::optional<QString>& value);

private:
    void offer(const LatestRelease& release);
    void setCheckingForUpdates(bool value);

    platform::UserDefaults& m_store;
    platform::Clock& m_clock;
    platform::Prompter& m_prompter;
    platform::UrlOpener& m_opener;
    QString m_updateCheckURL;
    QString m_currentVersion;
    QNetworkAccessManager m_network;

    bool m_isCheckingForUpdates = false;
    bool m_updateAvailable = false;
    std::optional<QString> m_latestVersion;
    std::optional<QUrl> m_downloadURL;
    std::optional<QString> m_releaseNotes;
};
