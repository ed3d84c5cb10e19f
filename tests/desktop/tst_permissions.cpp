#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include "platform/PermissionsBackend.h"
#include "platform/SettingsLauncher.h"
#include "desktop/Permissions.h"
#include "support/FakePermissionsBackend.h"

using Status = Permissions::MicrophoneStatus;

namespace {

// Settings programs that only write down how they were started, on a PATH of their own.
class FakePrograms
{
public:
    explicit FakePrograms(const QStringList& names)
        : m_savedPath(qgetenv("PATH"))
    {
        for (const QString& name : names) {
            QFile script(m_dir.path() + u'/' + name);
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\necho \"$0 $*\" > \"" + log().toUtf8() + ".tmp\"\n/bin/mv \""
                + log().toUtf8() + ".tmp\" \"" + log().toUtf8() + "\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", m_dir.path().toUtf8());
    }
    ~FakePrograms() { qputenv("PATH", m_savedPath); }
    QString log() const { return m_dir.path() + QStringLiteral("/started"); }
    QString folder() const { return m_dir.path(); }
    QString started() const
    {
        QFile file(log());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};

} // namespace

class TestPermissions : public QObject
{
    Q_OBJECT
private slots:
    void statusFromPlatform_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<Status>("status");
        QTest::newRow("not determined") << 0 << Status::notDetermined;
        QTest::newRow("restricted") << 1 << Status::restricted;
        QTest::newRow("denied") << 2 << Status::denied;
        QTest::newRow("authorized") << 3 << Status::authorized;
        QTest::newRow("a later value") << 4 << Status::notDetermined;
        QTest::newRow("nonsense") << -1 << Status::notDetermined;
    }
    void statusFromPlatform()
    {
        QFETCH(int, value);
        QFETCH(Status, status);
        QCOMPARE(Permissions::statusFromPlatform(value), status);

        FakePermissionsBackend platform;
        ScopedPermissionsPlatform inPlace(platform);
        platform.authorization = value;
        QCOMPARE(QCoro::waitFor(Permissions::microphoneStatus()), status);
    }

    void caseNames()
    {
        QCOMPARE(Permissions::name(Status::notDetermined), QString("notDetermined"));
        QCOMPARE(Permissions::name(Status::restricted), QString("restricted"));
    }

    // The platform shows its dialog only while undecided; a decided status answers at once.
    void requestAsksOnlyWhileUndecided_data()
    {
        QTest::addColumn<int>("authorization");
        QTest::addColumn<bool>("userGrants");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("already granted") << 3 << false << true << 0;
        QTest::newRow("already denied") << 2 << true << false << 0;
        QTest::newRow("restricted") << 1 << true << false << 0;
        QTest::newRow("undecided, user allows") << 0 << true << true << 1;
        QTest::newRow("undecided, user refuses") << 0 << false << false << 1;
    }
    void requestAsksOnlyWhileUndecided()
    {
        QFETCH(int, authorization);
        QFETCH(bool, userGrants);
        QFETCH(bool, granted);
        QFETCH(int, dialogs);
        FakePermissionsBackend platform;
        ScopedPermissionsPlatform inPlace(platform);
        platform.authorization = authorization;
        platform.userGrants = userGrants;
        QCOMPARE(QCoro::waitFor(Permissions::requestMicrophonePermission()), granted);
        QCOMPARE(platform.dialogsShown.load(), dialogs);
    }

    // A platform that drops the request without answering does not hang the caller.
    void anUnansweredRequestCountsAsRefused()
    {
        FakePermissionsBackend platform;
        ScopedPermissionsPlatform inPlace(platform);
        platform.authorization = 0;
        platform.dropsRequest = true;
        QCOMPARE(QCoro::waitFor(Permissions::requestMicrophonePermission()), false);
    }

    void currentStatusNeverPrompts()
    {
        FakePermissionsBackend platform;
        ScopedPermissionsPlatform inPlace(platform);
        platform.authorization = 1;
        platform.trusted = false;
        const Permissions::Status status = QCoro::waitFor(Permissions::currentStatus());
        QCOMPARE(status.microphone, Status::restricted);
        QCOMPARE(status.accessibility, false);
        QCOMPARE(platform.trustPrompts.load(), 0);

        QCOMPARE(Permissions::isAccessibilityTrusted(true), false);
        QCOMPARE(platform.trustPrompts.load(), 1);
        platform.trusted = true;
        QCOMPARE(Permissions::isAccessibilityTrusted(true), true);
        QCOMPARE(platform.trustPrompts.load(), 1);
    }

    void settingsOpenTheirPane()
    {
        FakePermissionsBackend platform;
        ScopedPermissionsPlatform inPlace(platform);
        Permissions::openMicrophoneSettings();
        Permissions::openAccessibilitySettings();
        QCOMPARE(platform.opened,
            QList<platform::SettingsPane>(
                { platform::SettingsPane::microphone, platform::SettingsPane::accessibility }));
    }

    // The desktop itself: nothing gates the microphone.
    void aPlainDesktopAuthorizesTheMicrophone()
    {
        QCOMPARE(QCoro::waitFor(Permissions::microphoneStatus()), Status::authorized);
        QCOMPARE(QCoro::waitFor(Permissions::requestMicrophonePermission()), true);
    }

    void microphoneSettingsStartTheSoundSettings()
    {
        FakePrograms programs({ "pavucontrol", "gnome-control-center" });
        const auto command = platform::settingsCommand(platform::SettingsPane::microphone);
        QVERIFY(command);
        QCOMPARE(command->program, programs.folder() + "/pavucontrol");
        Permissions::openMicrophoneSettings();
        QTRY_COMPARE(programs.started(), programs.folder() + "/pavucontrol --tab=4");
    }

    void theNextInstalledProgramServes()
    {
        FakePrograms programs({ "gnome-control-center" });
        Permissions::openMicrophoneSettings();
        QTRY_COMPARE(programs.started(), programs.folder() + "/gnome-control-center sound");
        QFile::remove(programs.log());
        Permissions::openAccessibilitySettings();
        QTRY_COMPARE(programs.started(), programs.folder() + "/gnome-control-center");
    }

    void noSettingsProgramOpensNothing()
    {
        FakePrograms programs({});
        QVERIFY(!platform::settingsCommand(platform::SettingsPane::microphone));
        QVERIFY(!platform::openSettingsPane(platform::SettingsPane::accessibility));
        Permissions::openMicrophoneSettings();
    }
};

QTEST_GUILESS_MAIN(TestPermissions)
#include "tst_permissions.moc"
