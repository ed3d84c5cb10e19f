/*
 * Renders the main window on the Output Format page once per palette row. Each row saves two
 * images, the settled top view and one after scrolling the page's scroll area, under a name built
 * from the data tag. The dark row also sets the formal style and grammar correction, so those
 * states appear in its images.
 */
#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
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
    // setPalette is application-wide, so the light palette is restored after each row to keep the
    // dark one from leaking into later rows.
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
        screenshot::usePalette(dark);
        PageFixture fixture;
        if (dark) {
            fixture.settings.setWritingStyle(WritingStyle::formal);
            fixture.settings.setEnableGrammarCorrection(true);
        }
        MainAppWindow window(fixture.services(), fixture.dictation);
        QVERIFY(screenshot::showPage(window, NavigationSection::style));
        auto* page = window.findChild<StyleView*>();
        QVERIFY(page);
        // Gives main-output-default and main-output-formal-dark from the row's data tag.
        const QString name = QString("main-output-") + QTest::currentDataTag();
        QVERIFY(!screenshot::saveSettled(&window, name).isEmpty());
        QVERIFY(
            !screenshot::saveScrolled(&window, page->findChild<QScrollArea*>(), name).isEmpty());
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestOutputScreenshots)
#include "tst_output_screenshots_x11.moc"
