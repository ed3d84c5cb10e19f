#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "support/PageFixture.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/pages/output/StyleView.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

// The main window on the Output Format page, top and bottom, in the default and a dark
// palette, rendered by the test X server and saved for a look.
class TestOutputScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void page_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("default") << false;
        QTest::newRow("formal-dark") << true;
    }
    void page()
    {
        QFETCH(bool, dark);
        QApplication::setPalette(dark ? screenshot::darkPalette() : screenshot::lightPalette());
        PageFixture fixture;
        if (dark) {
            fixture.settings.setWritingStyle(WritingStyle::formal);
            fixture.settings.setEnableGrammarCorrection(true);
        }
        MainAppWindow window(fixture.services(), fixture.dictation);
        window.makeKeyAndOrderFront();
        window.mainAppView()->setSelectedSection(NavigationSection::style);
        auto* page = window.findChild<StyleView*>();
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        const QString name = QString("main-output-") + QTest::currentDataTag();
        QVERIFY(!screenshot::save(&window, name).isEmpty());
        auto* scroller = page->findChild<QScrollArea*>();
        scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
        QTest::qWait(20);
        QVERIFY(!screenshot::save(&window, name + "-scrolled").isEmpty());
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestOutputScreenshots)
#include "tst_output_screenshots_x11.moc"
