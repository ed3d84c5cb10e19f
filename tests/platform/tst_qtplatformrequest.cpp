#include <cstdio>
#include <cstring>

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include "platform/QtPlatformRequest.h"
#include "support/TestEnvironment.h"

namespace {

// QT_QPA_PLATFORM as a program started now sees it; "<none>" when it is not set.
QString seenByAChild()
{
    QProcess child;
    child.start("/bin/sh", { "-c", "echo \"${QT_QPA_PLATFORM-<none>}\"" });
    if (!child.waitForFinished(10000)) return QStringLiteral("<no answer>");
    return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
}

// The app's own start: the application made through the request, then a program started.
int applicationChild(int argc, char** argv)
{
    const auto app = platform::QtPlatformRequest::application<QGuiApplication>(argc, argv);
    std::printf("platform %s\nchild %s\n", qPrintable(QGuiApplication::platformName()),
        qPrintable(seenByAChild()));
    return 0;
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

    // The application object is made on X11, and what the app starts later sees the user's
    // own setting, through the path main() takes.
    void theApplicationStartsOnX11_data()
    {
        QTest::addColumn<QString>("users");
        QTest::addColumn<QString>("platform");
        QTest::newRow("none set") << "<none>"
                                  << "xcb";
        QTest::newRow("set empty") << ""
                                   << "xcb";
        QTest::newRow("offscreen") << "offscreen"
                                   << "offscreen";
    }
    void theApplicationStartsOnX11()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QFETCH(QString, users);
        QFETCH(QString, platform);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (users == "<none>")
            environment.remove("QT_QPA_PLATFORM");
        else
            environment.insert("QT_QPA_PLATFORM", users);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), { "--application" });
        QVERIFY2(child.waitForFinished(60000), "the child did not finish (a hang guard)");
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines
            = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split('\n');
        QCOMPARE(lines.value(0), "platform " + platform);
        const QString after = lines.value(1).mid(int(qstrlen("child ")));
        if (users.isEmpty())
            QVERIFY2(after == "<none>" || after.isEmpty(), qPrintable(after));
        else
            QCOMPARE(after, users);
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--application") == 0)
        return applicationChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestQtPlatformRequest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qtplatformrequest.moc"
