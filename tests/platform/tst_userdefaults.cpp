#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/UserDefaults.h"

class TestUserDefaults : public QObject
{
    Q_OBJECT
private:
    static int modeOf(const QString& path)
    {
        struct stat info
        {
        };
        ::stat(QFile::encodeName(path).constData(), &info);
        return int(info.st_mode & 0777);
    }

private slots:
    void valuesRoundTripByKind()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path() + "/defaults");
        QVERIFY(store.setString("s", "héllo"));
        QVERIFY(store.setBool("b", true));
        QVERIFY(store.setNumber("n", -40.25));
        const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
        QVERIFY(store.setDate("d", when));
        QVERIFY(store.setData("j", R"({"a":1,"b":[true]})"));
        QVERIFY(store.setData("raw", QByteArray("not json \x01\xff", 11)));

        platform::UserDefaults reopened(dir.path() + "/defaults");
        QCOMPARE(reopened.string("s"), std::optional<QString>("héllo"));
        QCOMPARE(reopened.boolean("b"), std::optional<bool>(true));
        QCOMPARE(reopened.number("n"), std::optional<double>(-40.25));
        QCOMPARE(reopened.date("d"), std::optional<QDateTime>(when));
        QCOMPARE(QJsonDocument::fromJson(*reopened.data("j")).object().value("a").toInt(), 1);
        QCOMPARE(
            reopened.data("raw"), std::optional<QByteArray>(QByteArray("not json \x01\xff", 11)));
        // A JSON document is stored readable, not encoded.
        QFile file(reopened.pathFor("j"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(R"("b":[true])"));
    }

    void wrongKindReadsAsAbsent()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        store.setString("key", "text");
        QVERIFY(!store.data("key"));
        QVERIFY(!store.boolean("key"));
        QVERIFY(!store.number("key"));
        QVERIFY(store.contains("key"));
        QVERIFY(!store.string("missing"));
        QVERIFY(!store.setNumber("nan", std::nan("")));
        QVERIFY(!store.contains("nan"));
    }

    void removeDeletesTheFile()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        store.setBool("flag", false);
        QVERIFY(QFile::exists(store.pathFor("flag")));
        QSignalSpy changed(&store, &platform::UserDefaults::valueChanged);
        store.remove("flag");
        QVERIFY(!QFile::exists(store.pathFor("flag")));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!store.boolean("flag"));
    }

    void filesArePrivate()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path() + "/defaults");
        store.setString("secretish", "x");
        QCOMPARE(modeOf(dir.path() + "/defaults"), 0700);
        QCOMPARE(modeOf(store.pathFor("secretish")), 0600);
        store.setString("secretish", "y"); // replaced atomically, still private
        QCOMPARE(modeOf(store.pathFor("secretish")), 0600);
        QCOMPARE(QDir(dir.path() + "/defaults").entryList(QDir::Files).size(), 1);
    }

    void keysCannotEscapeTheFolder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("parent") << "../outside";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("dots") << "..";
        QTest::newRow("unicode") << "clé";
    }
    void keysCannotEscapeTheFolder()
    {
        QFETCH(QString, key);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path() + "/defaults");
        QVERIFY(store.setString(key, "v"));
        QCOMPARE(QFileInfo(store.pathFor(key)).absolutePath(),
            QDir(dir.path() + "/defaults").absolutePath());
        QCOMPARE(store.string(key), std::optional<QString>("v"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
    }

    void unreadableFileIsKeptAside()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        QFile file(store.pathFor("history"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{truncated");
        file.close();
        QVERIFY(!store.data("history"));
        const QStringList aside = QDir(dir.path()).entryList({ "history.corrupt-*" }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.path() + "/" + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{truncated"));
        QVERIFY(store.setData("history", "[]"));
        QCOMPARE(store.data("history"), std::optional<QByteArray>("[]"));
    }

    void keepAsideCopiesWithoutRemoving()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        store.setData("userSettings", R"({"x":1})");
        const QString first = store.keepAside("userSettings");
        const QString second = store.keepAside("userSettings");
        QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
        QVERIFY(store.data("userSettings"));
        QVERIFY(store.keepAside("absent").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
