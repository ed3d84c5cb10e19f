#include <chrono>
#include <memory>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include "platform/UserDefaults.h"
#include "desktop/UpdateService.h"
#include "support/FakeClock.h"
#include "support/FakePrompter.h"
#include "support/FakeUrlOpener.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"

using namespace std::chrono_literals;

namespace {

QByteArray feed(const QString& version, const QJsonObject& extra = {})
{
    QJsonObject object { { "version", version }, { "build", "42" }, { "releaseDate", "2026-03-01" },
        { "downloadURL", "https://quillmar.example.com/download/Quillmar.tar.gz" } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson();
}

// The running version is 1.4.2; the feed is served from a loopback server.
struct Rig
{
    QTemporaryDir dir;
    platform::UserDefaults store { dir.path() };
    FakeClock clock;
    FakePrompter prompter;
    FakeUrlOpener opener;
    LocalHttpServer server;
    LocalHttpServer::Response response;
    std::unique_ptr<UpdateService> service;

    Rig(const QString& currentVersion = "1.4.2")
    {
        server.listen();
        server.setFallback([this](const LocalHttpServer::Request&) { return response; });
        response.body = feed("1.4.2");
        service = std::make_unique<UpdateService>(store, clock, prompter, opener,
            server.url("/releases/latest.json").toString(), currentVersion);
    }
    void serve(int status, const QByteArray& body)
    {
        response.status = status;
        response.body = body;
    }
    void userCheck() { QCoro::waitFor(service->checkForUpdates()); }
    void backgroundCheck() { QCoro::waitFor(service->checkForUpdatesInBackground()); }
    const platform::Alert& onlyAlert() const
    {
        Q_ASSERT(prompter.alerts.size() == 1);
        return prompter.alerts.first();
    }
};

} // namespace

class TestUpdateService : public QObject
{
    Q_OBJECT
private slots:
    void isNewer_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        QTest::newRow("trailing zero") << "1.2.0"
                                       << "1.2" << false;
        QTest::newRow("numeric, not text") << "1.10"
                                           << "1.9" << true;
        QTest::newRow("major step") << "2.0"
                                    << "1.99.99" << true;
        QTest::newRow("older") << "1.2.3"
                               << "1.3" << false;
        QTest::newRow("same") << "3.1.4"
                              << "3.1.4" << false;
        QTest::newRow("suffix piece") << "2.0-beta"
                                      << "2.0" << false;
        // A piece that is not plain digits makes the version no candidate at all: dropping it
        // would read v1.2.0 as 2.0, newer than 1.5.0.
        QTest::newRow("leading letter piece") << "v1.2.0"
                                              << "1.5.0" << false;
        QTest::newRow("trailing line feed") << "5\n"
                                            << "1.0" << false;
        QTest::newRow("leading space") << " 5"
                                       << "1.0" << false;
        QTest::newRow("space inside") << "1. 5"
                                      << "1.0" << false;
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0665") << "1.0" << false;
        QTest::newRow("empty") << ""
                               << "0.0.1" << false;
        QTest::newRow("empty pieces") << "1..3"
                                      << "1.2" << true;
        QTest::newRow("signed pieces") << "+2.0"
                                       << "1.0" << false;
        QTest::newRow("beyond 64 bits") << "1.99999999999999999999.1"
                                        << "1.2" << false;
        QTest::newRow("running version unreadable") << "2.0"
                                                    << "1.0 " << false;
        QTest::newRow("extra zero pieces") << "1.0.0.0"
                                           << "1" << false;
    }
    void isNewer()
    {
        QFETCH(QString, latest);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(UpdateService::isNewer(latest, current), newer);
    }

    void firstRunSwitchesAutomaticChecksOn()
    {
        Rig rig;
        QCOMPARE(rig.store.boolean(UpdateService::autoCheckEnabledKey), std::optional(true));
        rig.store.setBool(UpdateService::autoCheckEnabledKey, false);
        UpdateService again(rig.store, rig.clock, rig.prompter, rig.opener, "", "");
        QCOMPARE(rig.store.boolean(UpdateService::autoCheckEnabledKey), std::optional(false));
        QCOMPARE(again.currentVersion(), QString("1.0.0")); // no version from the build
    }

    // The user's check against each kind of answer: the alert it ends with, and whether the
    // check counts as done.
    void userCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("newer") << 200 << feed("1.5.0") << "Update Available"
                               << "A new version of Quillmar (1.5.0) is available. You are "
                                  "currently using version 1.4.2."
                               << true;
        QTest::newRow("same") << 200 << feed("1.4.2") << "You're Up to Date"
                              << "Quillmar 1.4.2 is the latest version." << true;
        QTest::newRow("older") << 200 << feed("1.3.9") << "You're Up to Date"
                               << "Quillmar 1.4.2 is the latest version." << true;
        const QString failed = "Unable to check for updates. Please try again later.\n\nError: ";
        QTest::newRow("404") << 404 << QByteArray("not here") << "Update Check Failed"
                             << failed + "Network error occurred" << false;
        QTest::newRow("304") << 304 << QByteArray() << "Update Check Failed"
                             << failed + "Network error occurred" << false;
        QTest::newRow("malformed JSON")
            << 200 << QByteArray("{\"version\": \"1.5.0\",") << "Update Check Failed"
            << failed + "The release feed is not valid JSON (unterminated object at offset 20)."
            << false;
        QTest::newRow("missing member")
            << 200 << QByteArray(R"({"version":"1.5.0","build":"1","releaseDate":"x"})")
            << "Update Check Failed" << failed + "The release feed has no \"downloadURL\" member."
            << false;
        QTest::newRow("number instead of text")
            << 200 << feed("1.5.0", { { "releaseNotes", 7 } }) << "Update Check Failed"
            << failed + "The release feed's \"releaseNotes\" is not a text." << false;
    }
    void userCheck()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, informative);
        QFETCH(bool, recorded);
        Rig rig;
        rig.serve(status, body);
        QSignalSpy checking(rig.service.get(), &UpdateService::isCheckingForUpdatesChanged);
        LogCapture out;
        rig.userCheck();
        QCOMPARE(rig.onlyAlert().messageText, message);
        QCOMPARE(rig.onlyAlert().informativeText, informative);
        QCOMPARE(rig.service->lastCheckDate().has_value(), recorded);
        QCOMPARE(checking.size(), 2);
        QVERIFY(!rig.service->isCheckingForUpdates());
        if (status != 200) {
            QVERIFY(out.lines().contains(QString("[UpdateService] HTTP error: %1").arg(status)));
            QVERIFY(
                out.lines().contains("[UpdateService] Error checking for updates: networkError"));
        }
        QCOMPARE(rig.server.requests.size(), 1);
        QCOMPARE(rig.server.requests.first().path, QByteArray("/releases/latest.json"));
    }

    void newerReleaseIsPublished()
    {
        Rig rig;
        rig.serve(200, feed("1.5.0", { { "releaseNotes", "Faster." } }));
        LogCapture out;
        rig.userCheck();
        QVERIFY(
            out.lines().contains("[UpdateService] Current: 1.4.2, Latest: 1.5.0, hasUpdate: true"));
        QVERIFY(rig.service->updateAvailable());
        QCOMPARE(rig.service->latestVersion(), std::optional<QString>("1.5.0"));
        QCOMPARE(rig.service->releaseNotes(), std::optional<QString>("Faster."));
        QCOMPARE(rig.service->downloadURL(),
            std::optional(QUrl("https://quillmar.example.com/download/Quillmar.tar.gz")));
        QCOMPARE(rig.onlyAlert().buttons,
            (QStringList { "Download Update", "Remind Me Later", "Skip This Version" }));
        QVERIFY(rig.onlyAlert().informativeText.endsWith("\n\nWhat's New:\nFaster."));
    }

    void releaseNotesAreCut_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("section");
        const QString long600 = QString("0123456789").repeated(60);
        QTest::newRow("600 characters") << long600 << "\n\nWhat's New:\n" + long600.left(500);
        QTest::newRow("500 characters")
            << long600.left(500) << "\n\nWhat's New:\n" + long600.left(500);
        QTest::newRow("empty") << ""
                               << "";
    }
    void releaseNotesAreCut()
    {
        QFETCH(QString, notes);
        QFETCH(QString, section);
        Rig rig;
        rig.serve(200, feed("2.0", { { "releaseNotes", notes } }));
        rig.userCheck();
        QCOMPARE(rig.onlyAlert().informativeText,
            "A new version of Quillmar (2.0) is available. You are currently using version "
            "1.4.2."
                + section);
    }

    // "Download Update" opens only an https address from the feed.
    void downloadChoice_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://quillmar.example.com/get" << true;
        QTest::newRow("plain http") << "http://quillmar.example.com/get" << false;
        QTest::newRow("local file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("not an address") << "download here" << false;
        QTest::newRow("empty") << "" << false;
    }
    void downloadChoice()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        Rig rig;
        rig.serve(200, feed("1.5.0", { { "downloadURL", address } }));
        rig.prompter.answer = 0;
        rig.userCheck();
        QCOMPARE(rig.prompter.alerts.size(), 1);
        QCOMPARE(rig.opener.opened.size(), opened ? 1 : 0);
        if (opened) QCOMPARE(rig.opener.opened.first(), QUrl(address));
        QVERIFY(!rig.store.contains(UpdateService::skippedVersionKey));
    }

    // A skipped version silences the launch-time check only.
    void skippedVersion()
    {
        Rig rig;
        rig.serve(200, feed("1.5.0"));
        rig.prompter.answer = 2;
        rig.userCheck();
        QCOMPARE(
            rig.store.string(UpdateService::skippedVersionKey), std::optional<QString>("1.5.0"));

        LogCapture out;
        rig.backgroundCheck();
        QVERIFY(out.lines().contains("[UpdateService] User skipped version 1.5.0"));
        QCOMPARE(rig.prompter.alerts.size(), 1);

        rig.userCheck();
        QCOMPARE(rig.prompter.alerts.size(), 2);
        QCOMPARE(rig.prompter.alerts.last().messageText, QString("Update Available"));

        rig.serve(200, feed("1.5.1")); // a later release is offered again
        rig.backgroundCheck();
        QCOMPARE(rig.prompter.alerts.size(), 3);
    }

    // The quiet check shows nothing unless there is something new, and logs its failures.
    void backgroundCheck()
    {
        Rig rig;
        rig.serve(200, feed("1.4.2"));
        rig.backgroundCheck();
        QVERIFY(rig.prompter.alerts.isEmpty());
        QCOMPARE(rig.service->lastCheckDate(), std::optional(rig.clock.now()));

        rig.clock.advance(1h);
        rig.serve(500, "oops");
        LogCapture out;
        rig.backgroundCheck();
        QVERIFY(rig.prompter.alerts.isEmpty());
        QVERIFY(
            out.lines().contains("[UpdateService] Background update check failed: networkError"));
        QCOMPARE(rig.service->lastCheckDate(), std::optional(rig.clock.now().addSecs(-3600)));
    }

    void launchGate_data()
    {
        QTest::addColumn<qint64>("lastCheckSecondsAgo"); // -1: never checked
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("line");
        QTest::newRow("never") << qint64(-1) << true << "";
        QTest::newRow("23.9 hours") << qint64(
            86040) << false << "[UpdateService] Skipping auto-check, last check was 23 hours ago";
        QTest::newRow("24 hours") << qint64(86400) << true << "";
        QTest::newRow("3 days") << qint64(3 * 86400) << true << "";
        QTest::newRow("2.5 hours in the future") << qint64(
            -9000) << false << "[UpdateService] Skipping auto-check, last check was -2 hours ago";
    }
    void launchGate()
    {
        QFETCH(qint64, lastCheckSecondsAgo);
        QFETCH(bool, runs);
        QFETCH(QString, line);
        Rig rig;
        if (lastCheckSecondsAgo != -1)
            rig.service->setLastCheckDate(rig.clock.now().addSecs(-lastCheckSecondsAgo));
        LogCapture out;
        rig.service->checkForUpdatesIfNeeded();
        QVERIFY(rig.server.requests.isEmpty()); // the check starts after the call returns
        if (runs) {
            QTRY_COMPARE(rig.service->lastCheckDate(), std::optional(rig.clock.now()));
            QCOMPARE(rig.server.requests.size(), 1);
        } else {
            QTest::qWait(50);
            QVERIFY(rig.server.requests.isEmpty());
            QVERIFY(out.lines().contains(line));
        }
    }

    void launchGateWhenSwitchedOff()
    {
        Rig rig;
        rig.store.setBool(UpdateService::autoCheckEnabledKey, false);
        LogCapture out;
        rig.service->checkForUpdatesIfNeeded();
        QTest::qWait(50);
        QVERIFY(rig.server.requests.isEmpty());
        QCOMPARE(out.text(), QString());
    }

    // 15 s in all, however the server behaves; the clock is the test's.
    void serverThatNeverAnswers()
    {
        Rig rig;
        rig.response.behaviour = LocalHttpServer::Response::Behaviour::neverAnswer;
        auto task = rig.service->checkForUpdates();
        QTRY_COMPARE(rig.server.requests.size(), 1);
        rig.clock.advance(14999ms);
        QVERIFY(rig.service->isCheckingForUpdates());
        QVERIFY(rig.prompter.alerts.isEmpty());
        LogCapture out;
        rig.clock.advance(1ms);
        QCoro::waitFor(task);
        QCOMPARE(rig.onlyAlert().informativeText,
            "Unable to check for updates. Please try again later.\n\nError: The request "
            "timed out.");
        QVERIFY(out.text().contains(
            "[UpdateService] Error checking for updates: transportError(TimeoutError"));
        QVERIFY(!rig.service->lastCheckDate());
    }

    // A feed far larger than any real one ends at 1 MB, whether its length is announced or not.
    void oversizedFeedIsRefused_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("2 MB with its length") << true;
        QTest::newRow("300 MB chunked, without a length") << false;
    }
    void oversizedFeedIsRefused()
    {
        QFETCH(bool, announced);
        Rig rig;
        // Valid JSON all the same: the release and white space.
        rig.response.body = feed("9.0.0");
        if (announced) {
            rig.response.body += QByteArray((2 << 20) - rig.response.body.size(), ' ');
        } else {
            rig.response.behaviour = LocalHttpServer::Response::Behaviour::flood;
            rig.response.announcedLength = 300LL << 20;
        }
        LogCapture out;
        rig.userCheck();
        QCOMPARE(rig.onlyAlert().informativeText,
            "Unable to check for updates. Please try again later.\n\nError: The reply is larger "
            "than 1 MB.");
        QVERIFY(out.text().contains("transportError(ReplyTooLargeError"));
        QVERIFY(!rig.service->lastCheckDate());
    }

    void serverThatIsGone()
    {
        Rig rig;
        rig.server.close();
        rig.userCheck();
        QCOMPARE(rig.onlyAlert().messageText, QString("Update Check Failed"));
        QVERIFY(rig.onlyAlert().informativeText.contains("Connection refused"));
    }

    // A build made without a feed address asks no one: not at launch, not from the menu, and
    // no error dialog either.
    void aBuildWithoutAFeedMakesNoRequest()
    {
        Rig rig;
        UpdateService none(rig.store, rig.clock, rig.prompter, rig.opener, QString(), "1.0");
        QVERIFY(!none.hasFeed());
        QVERIFY(rig.service->hasFeed());
        rig.store.setBool(UpdateService::autoCheckEnabledKey, true);
        LogCapture out;
        none.checkForUpdatesIfNeeded();
        QCoro::waitFor(none.checkForUpdates());
        QTest::qWait(50);
        QVERIFY(rig.prompter.alerts.isEmpty());
        QVERIFY(!none.lastCheckDate());
        QVERIFY(!none.isCheckingForUpdates());
        for (const QString& line : out.lines())
            QVERIFY2(!line.contains("failed") && !line.contains("Error"), qPrintable(line));
        QVERIFY(
            out.lines().contains("[UpdateService] This build has no release feed; not checking"));
    }

    void invalidFeedAddress()
    {
        Rig rig;
        UpdateService broken(
            rig.store, rig.clock, rig.prompter, rig.opener, "http://exa mple.com/x", "1.0");
        LogCapture out;
        QCoro::waitFor(broken.checkForUpdates());
        QVERIFY(out.lines().contains("[UpdateService] Error checking for updates: invalidURL"));
        QCOMPARE(rig.onlyAlert().informativeText,
            QString("Unable to check for updates. Please try again later.\n\nError: Invalid update "
                    "URL"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_updateservice.moc"
