/*
 * Tests DBusFileRevealer on the session bus. The first test exports a fake FileManager1 on a
 * connection of its own, so the revealer's call travels over the bus and lands in ShowItems. The
 * second test runs with no such service, and the revealer instead opens the file's folder through
 * the URL opener. Both tests wait for the revealed signal, whose second argument tells which of
 * the two paths was taken.
 */
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

#include "platform/FileRevealer.h"
#include "support/FakeUrlOpener.h"
#include "support/TestEnvironment.h"

namespace {

// The desktop's file manager, as far as Quillmar talks to it.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Each ShowItems call's URI list, in the order received.
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

} // namespace

// Revealing a file on the test environment's private session bus: through FileManager1 when
// a file manager answers, by opening the folder when none does.
class TestFileRevealerDBus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("dbus"); }

    void showsTheFileThroughTheFileManager()
    {
        // A separately named connection, so the revealer reaches the fake service over the bus as
        // it would a real file manager.
        QDBusConnection bus
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager");
        FakeFileManager manager;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
            QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        FakeUrlOpener opener;
        platform::DBusFileRevealer revealer(QDBusConnection::sessionBus(), opener);
        QSignalSpy revealed(&revealer, &platform::DBusFileRevealer::revealed);
        revealer.reveal(QStringLiteral("/data/Recordings/take one.wav"));
        QTRY_COMPARE(revealed.size(), 1);
        QCOMPARE(revealed.first().at(1).toBool(), true);
        QCOMPARE(manager.shown,
            QList<QStringList> { { QStringLiteral("file:///data/Recordings/take%20one.wav") } });
        QVERIFY(opener.opened.isEmpty());

        // Removed so that the next test finds no file manager answering.
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        QDBusConnection::disconnectFromBus("fake-file-manager");
    }

    void opensTheFolderWhenNoFileManagerAnswers()
    {
        FakeUrlOpener opener;
        platform::DBusFileRevealer revealer(QDBusConnection::sessionBus(), opener);
        QSignalSpy revealed(&revealer, &platform::DBusFileRevealer::revealed);
        revealer.reveal(QStringLiteral("/data/Recordings/take.wav"));
        QTRY_COMPARE(revealed.size(), 1);
        QCOMPARE(revealed.first().at(1).toBool(), false);
        // The folder that holds the file is opened, not the file itself.
        QCOMPARE(opener.opened, QList<QUrl> { QUrl::fromLocalFile("/data/Recordings") });
    }
};

QTEST_GUILESS_MAIN(TestFileRevealerDBus)
#include "tst_filerevealer_dbus.moc"
