#include <QApplication>
#include <QTest>

#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/pages/admin/AdminDashboardView.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

// The main window on the administrator dashboard's sections after a load, in the default and
// a dark palette, rendered by the test X server and saved under artifacts/ui/ for a look.
class TestAdminScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void dashboard_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("narrow");
        const char* names[] = { "overview", "users", "activity" };
        for (int section = 0; section < 3; ++section) {
            QTest::newRow(names[section]) << section << false << false;
            QTest::newRow(qPrintable(QString(names[section]) + "-dark"))
                << section << true << false;
        }
        // The window at its smallest: the figure cards stack rather than being cut.
        QTest::newRow("overview-narrow") << 0 << false << true;
    }
    void dashboard()
    {
        QFETCH(int, section);
        QFETCH(bool, dark);
        QFETCH(bool, narrow);
        screenshot::usePalette(dark);
        PageFixture fixture;
        fixture.signIn.signIn(MainAppView::superAdminEmails().first());
        MainAppWindow window(fixture.services(), fixture.dictation);
        window.makeKeyAndOrderFront();
        if (narrow) window.resize(MainAppWindow::minimumContentSize);
        window.mainAppView()->setSelectedSection(NavigationSection::admin);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        fixture.clock.advance(std::chrono::milliseconds(500));
        auto* page = window.findChild<AdminDashboardView*>();
        QVERIFY(page);
        page->setSelectedSection(AdminDashboardView::Section(section));
        const QString name = QStringLiteral("main-admin-") + QTest::currentDataTag();
        QVERIFY(!screenshot::saveSettled(&window, name, 80).isEmpty());
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestAdminScreenshots)
#include "tst_admin_screenshots_x11.moc"
