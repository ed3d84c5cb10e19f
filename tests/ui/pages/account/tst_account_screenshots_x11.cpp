/*
 * Takes one screenshot per data row: each row picks a sign-in state and a palette, builds a fresh
 * page fixture and main window, shows the Account section and saves the settled rendering under a
 * name made from the row tag. cleanup puts the light palette back after every row, so a dark row
 * never carries into the next one.
 */
#include <QApplication>
#include <QTest>

#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

// The main window on Account, signed in and signed out, in the default and a dark palette,
// rendered by the test X server and saved under artifacts/ui/ for a look.
class TestAccountScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void account_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("dark");
        QTest::newRow("signed-in") << true << false;
        QTest::newRow("signed-in-dark") << true << true;
        QTest::newRow("signed-out") << false << false;
        QTest::newRow("signed-out-dark") << false << true;
    }
    void account()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, dark);
        screenshot::usePalette(dark);
        PageFixture fixture;
        // Signing in goes through the fixture's auth service with a credential carrying an id, an
        // email and name parts, so the window shows a profile card; signed-out rows leave the
        // fixture as built.
        if (signedIn)
            fixture.auth.handleAuthorization({ AppleIdCredential { QStringLiteral("001234.abcdef"),
                QStringLiteral("jane.appleseed@example.com"),
                PersonNameComponents { "jane", "Appleseed" } } });
        MainAppWindow window(fixture.services(), fixture.dictation);
        QVERIFY(screenshot::showPage(window, NavigationSection::account));
        // The data tag makes each row's file name distinct, for example
        // main-account-signed-out-dark.
        const QString name = QStringLiteral("main-account-") + QTest::currentDataTag();
        QVERIFY(!screenshot::saveSettled(&window, name).isEmpty());
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestAccountScreenshots)
#include "tst_account_screenshots_x11.moc"
