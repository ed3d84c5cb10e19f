#include <QProcess>
#include <QTest>

#include "platform/QtPlatformRequest.h"

namespace {

// QT_QPA_PLATFORM as a program started now sees it; "<none>" when it is not set.
QString seenByAChild()
{
    QProcess child;
    child.start("/bin/sh", { "-c", "echo \"${QT_QPA_PLATFORM-<none>}\"" });
    if (!child.waitForFinished(10000)) return QStringLiteral("<no answer>");
    return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
}

} // namespace

// Qt is asked for X11 while it starts; the programs the app starts later get the user's
// environment back.
class TestQtPlatformRequest : public QObject
{
    Q_OBJECT
private slots:
    void theUsersEnvironmentComesBack_data()
    {
        QTest::addColumn<QString>("users");
        QTest::addColumn<QString>("whileQtStarts");
        QTest::newRow("none set") << "<none>"
                                  << "xcb";
        QTest::newRow("set empty") << ""
                                   << "xcb";
        QTest::newRow("Wayland first") << "wayland;xcb"
                                       << "wayland;xcb";
        QTest::newRow("offscreen") << "offscreen"
                                   << "offscreen";
    }
    void theUsersEnvironmentComesBack()
    {
        QFETCH(QString, users);
        QFETCH(QString, whileQtStarts);
        const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
        const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        if (users == "<none>")
            qunsetenv("QT_QPA_PLATFORM");
        else
            qputenv("QT_QPA_PLATFORM", users.toLocal8Bit());

        platform::QtPlatformRequest request;
        const QString during = qEnvironmentVariable("QT_QPA_PLATFORM");
        request.release();
        const QString after = seenByAChild();

        if (wasSet)
            qputenv("QT_QPA_PLATFORM", saved);
        else
            qunsetenv("QT_QPA_PLATFORM");
        QCOMPARE(during, whileQtStarts);
        // An empty value means no choice, as Qt reads it: the child may see either.
        if (users.isEmpty())
            QVERIFY2(after == "<none>" || after.isEmpty(), qPrintable(after));
        else
            QCOMPARE(after, users);
    }
};

QTEST_GUILESS_MAIN(TestQtPlatformRequest)
#include "tst_qtplatformrequest.moc"
