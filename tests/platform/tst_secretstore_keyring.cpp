#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "platform/SecretStore.h"
#include "support/TestEnvironment.h"

// The real secret store: gnome-keyring's Secret Service on the test's private session bus.
class TestSecretStoreKeyring : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    QProcess m_keyring;

    static std::pair<std::optional<QString>, QString> readBack(const QString& key)
    {
        std::optional<std::pair<std::optional<QString>, QString>> answer;
        platform::SecretStore::system().read(key, [&](std::optional<QString> value, QString error) {
            answer = std::make_pair(value, error);
        });
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000))
            return { std::nullopt, "timeout" };
        return *answer;
    }
    static bool writeAndWait(const QString& key, const std::optional<QString>& value)
    {
        std::optional<bool> ok;
        const auto done = [&](bool success, QString) { ok = success; };
        if (value)
            platform::SecretStore::system().write(key, *value, done);
        else
            platform::SecretStore::system().remove(key, done);
        return QTest::qWaitFor([&] { return ok.has_value(); }, 10000) && *ok;
    }

private slots:
    void initTestCase()
    {
        QUILLMAR_REQUIRE_ENV("dbus");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_DATA_HOME", m_home.path() + "/data");
        env.insert("XDG_RUNTIME_DIR", m_home.path());
        m_keyring.setProcessEnvironment(env);
        m_keyring.start(
            "gnome-keyring-daemon", { "--foreground", "--unlock", "--components=secrets" });
        QVERIFY2(m_keyring.waitForStarted(), "gnome-keyring-daemon is not installed");
        m_keyring.write("test-password");
        m_keyring.closeWriteChannel();
        auto* bus = QDBusConnection::sessionBus().interface();
        QTRY_VERIFY_WITH_TIMEOUT(
            bus->isServiceRegistered("org.freedesktop.secrets").value(), 10000);
    }

    void cleanupTestCase()
    {
        m_keyring.terminate();
        m_keyring.waitForFinished(5000);
    }

    void writeReadRemove()
    {
        const QString key = QStringLiteral("claudeAPIKey-test");
        QVERIFY(writeAndWait(key, QStringLiteral("sk-ant-real-store")));
        auto [value, error] = readBack(key);
        QCOMPARE(error, QString());
        QCOMPARE(value, std::optional<QString>("sk-ant-real-store"));
        QVERIFY(writeAndWait(key, std::nullopt));
        std::tie(value, error) = readBack(key);
        QCOMPARE(error, QString());
        QVERIFY(!value);
        // Nothing of the secret was written where the settings live.
        QProcess grep;
        grep.start(
            "grep", { "-r", "-l", "sk-ant-real-store", qEnvironmentVariable("XDG_CONFIG_HOME") });
        grep.waitForFinished();
        QCOMPARE(grep.readAllStandardOutput(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestSecretStoreKeyring)
#include "tst_secretstore_keyring.moc"
