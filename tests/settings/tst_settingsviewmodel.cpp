#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/LoginItem.h"
#include "platform/UserDefaults.h"
#include "settings/LaunchAtLogin.h"
#include "settings/SettingsViewModel.h"
#include "settings/UserSettings.h"
#include "support/FakeAccessibilityQuery.h"
#include "support/FakeClock.h"
#include "support/FakeLoginItem.h"
#include "support/LogCapture.h"
#include "support/MemorySecretStore.h"

using namespace std::chrono_literals;

namespace {

struct Rig
{
    QTemporaryDir dir;
    platform::UserDefaults store { dir.path() };
    MemorySecretStore secrets;
    UserSettings settings { store, secrets };
    FakeAccessibilityQuery accessibility;
    FakeLoginItem loginItem;
    LaunchAtLogin launchAtLogin { settings, loginItem };
    FakeClock clock;
    QList<WhisperModelVariant> loads;
    std::optional<QString> loadFailure;
    int shortcutResets = 0;
    bool microphoneAuthorized = true;

    SettingsViewModel::Services services()
    {
        return { settings, accessibility, launchAtLogin, clock,
            [this](WhisperModelVariant variant) -> QCoro::Task<std::optional<QString>> {
                loads << variant;
                co_return loadFailure;
            },
            [](WhisperModelVariant variant) { return variant == WhisperModelVariant::tiny; },
            [this] { ++shortcutResets; },
            [this]() -> QCoro::Task<bool> { co_return microphoneAuthorized; } };
    }
};

} // namespace

class TestSettingsViewModel : public QObject
{
    Q_OBJECT

private slots:
    void permissionsAreReadWithoutPrompt_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("microphone");
        QTest::newRow("trusted, microphone authorized") << true << true;
        QTest::newRow("untrusted, microphone denied") << false << false;
    }
    void permissionsAreReadWithoutPrompt()
    {
        QFETCH(bool, trusted);
        QFETCH(bool, microphone);
        Rig rig;
        rig.accessibility.trusted = trusted;
        rig.microphoneAuthorized = microphone;
        SettingsViewModel model(rig.services());
        QCOMPARE(model.hasAccessibilityPermission(), trusted);
        QTRY_COMPARE(model.hasMicrophonePermission(), microphone);
        QCOMPARE(rig.accessibility.prompts, 0);
    }

    void grantRereadsTrustOneSecondLater()
    {
        Rig rig;
        rig.accessibility.trusted = false;
        SettingsViewModel model(rig.services());
        QSignalSpy changed(&model, &SettingsViewModel::hasAccessibilityPermissionChanged);
        QCoro::connect(model.requestAccessibilityPermission(), &model, [] {});
        QCOMPARE(rig.accessibility.prompts, 1);
        rig.accessibility.trusted = true; // granted in the desktop's settings meanwhile
        rig.clock.advance(999ms);
        QVERIFY(!model.hasAccessibilityPermission());
        rig.clock.advance(1ms);
        QVERIFY(model.hasAccessibilityPermission());
        QCOMPARE(changed.count(), 1);
    }

    void grantWhileTrustedShowsNoPrompt()
    {
        Rig rig;
        SettingsViewModel model(rig.services());
        QCoro::connect(model.requestAccessibilityPermission(), &model, [] {});
        rig.clock.advance(1s);
        QCOMPARE(rig.accessibility.prompts, 0);
        QVERIFY(model.hasAccessibilityPermission());
    }

    void recheckAfterTheModelIsGoneDoesNothing()
    {
        Rig rig;
        rig.accessibility.trusted = false;
        auto* model = new SettingsViewModel(rig.services());
        QCoro::connect(model->requestAccessibilityPermission(), &rig.settings, [] {});
        const int queries = rig.accessibility.queries;
        delete model;
        rig.clock.advance(1s);
        QCOMPARE(rig.accessibility.queries, queries);
    }

    void launchAtLoginRegistersTheItem()
    {
        Rig rig;
        SettingsViewModel model(rig.services());
        model.setLaunchAtLogin(true);
        QVERIFY(rig.settings.launchAtLogin());
        QVERIFY(rig.loginItem.registered);
        model.setLaunchAtLogin(false);
        QVERIFY(!rig.settings.launchAtLogin());
        QVERIFY(!rig.loginItem.registered);
    }

    // A refused login item leaves the setting as the item is, and says why.
    void refusedLoginItemRevertsAndReports()
    {
        Rig rig;
        rig.loginItem.refusal = QStringLiteral("Permission denied");
        SettingsViewModel model(rig.services());
        QSignalSpy failed(&rig.launchAtLogin, &LaunchAtLogin::failed);
        LogCapture log;
        model.setLaunchAtLogin(true);
        QVERIFY(!rig.settings.launchAtLogin());
        QVERIFY(!model.isLaunchAtLoginRegistered());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Permission denied"));
        QVERIFY(log.text().contains(
            QStringLiteral("Failed to set launch at login: Permission denied")));
    }

    void loadSelectedModelLoadsTheSettingAndLogsFailure()
    {
        Rig rig;
        rig.settings.setSelectedModel(WhisperModelVariant::small);
        rig.loadFailure
            = QStringLiteral("Failed to load model: The model file could not be downloaded");
        SettingsViewModel model(rig.services());
        LogCapture log;
        QCoro::connect(model.loadSelectedModel(), &model, [] {});
        QCOMPARE(rig.loads, QList<WhisperModelVariant> { WhisperModelVariant::small });
        QVERIFY(log.text().contains(
            QStringLiteral("Failed to load model: The model file could not be downloaded")));
        QVERIFY(!log.text().contains(QStringLiteral("Failed to load model: Failed")));
    }

    void resetAllRestoresSettingsAndShortcutsButNotTheLoginItem()
    {
        Rig rig;
        SettingsViewModel model(rig.services());
        model.setLaunchAtLogin(true);
        rig.settings.setSelectedModel(WhisperModelVariant::medium);
        rig.settings.setSilenceDetection(true);
        model.resetAllSettings();
        QCOMPARE(rig.settings.selectedModel(), WhisperModelVariant::base);
        QVERIFY(!rig.settings.silenceDetection());
        QVERIFY(!rig.settings.launchAtLogin());
        QCOMPARE(rig.shortcutResets, 1);
        QVERIFY(rig.loginItem.registered);
        QVERIFY(model.isLaunchAtLoginRegistered());
    }

    void downloadedVariantsComeFromTheSpeechService()
    {
        Rig rig;
        SettingsViewModel model(rig.services());
        QVERIFY(model.isModelDownloaded(WhisperModelVariant::tiny));
        QVERIFY(!model.isModelDownloaded(WhisperModelVariant::base));
    }
};

QTEST_GUILESS_MAIN(TestSettingsViewModel)
#include "tst_settingsviewmodel.moc"
