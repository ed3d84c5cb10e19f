/*
 * Saves X11 screenshots of the main window on the Text Shortcuts page, and of both shortcut
 * sheets. fill seeds four shortcuts with different use counts and states. Each slot builds a
 * MainAppWindow over the fixture, navigates to the page and saves images through the screenshot
 * helpers, whose returned path must be non-empty. The page slot covers populated, dark, empty and
 * no-results content. The sheets slot saves the add sheet blank and filled, then the edit sheet.
 * cleanup restores the light palette after every row, so a dark row never carries over to the
 * next.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/RowListView.h"
#include "ui/pages/shortcuts/QuickPhrasesView.h"
#include "ui/pages/shortcuts/ShortcutSheet.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

// The main window on the Text Shortcuts page with shortcuts and without, and both shortcut
// sheets, in the default and a dark palette, rendered by the test X server.
class TestShortcutsScreenshots : public QObject
{
    Q_OBJECT
private:
    static void fill(PageFixture& fixture)
    {
        auto& phrases = fixture.quickPhrases;
        phrases.setPhrases({});
        // Markup in a trigger and a replacement shows whether rows draw them as plain text.
        phrases.addPhrase("my email", "you@example.com", std::nullopt);
        phrases.addPhrase("signature", "Best regards,\nAlex Morgan\nProduct Manager", std::nullopt);
        phrases.addPhrase("thanks email",
            "Thank you for reaching out! I'll review this and get back to you shortly.",
            std::nullopt);
        phrases.addPhrase("<i>raw</i>", "<b>stays plain</b>", std::nullopt);
        // Use counts are set after all the adds, because phrases().at(i) follows insertion order.
        // A count of 12 gives a plural usage line and 1 a singular one.
        QuickPhrase counted = phrases.phrases().at(0);
        counted.useCount = 12;
        phrases.updatePhrase(counted);
        QuickPhrase once = phrases.phrases().at(1);
        once.useCount = 1;
        phrases.updatePhrase(once);
        // The third phrase is toggled off so a disabled switch appears in the shot.
        phrases.togglePhrase(phrases.phrases().at(2));
    }

private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void page_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("dark");
        QTest::newRow("data") << "data" << false;
        QTest::newRow("data-dark") << "data" << true;
        QTest::newRow("empty") << "empty" << false;
        // This row's content is "search", which is typed into the page below to reach the
        // no-results state.
        QTest::newRow("no-results") << "search" << false;
    }
    void page()
    {
        QFETCH(QString, content);
        QFETCH(bool, dark);
        screenshot::usePalette(dark);
        PageFixture fixture;
        if (content == "empty")
            fixture.quickPhrases.setPhrases({});
        else
            fill(fixture);
        MainAppWindow window(fixture.services(), fixture.dictation);
        QVERIFY(screenshot::showPage(window, NavigationSection::quickPhrases));
        auto* page = window.findChild<QuickPhrasesView*>();
        QVERIFY(page);
        if (content == "search") page->setSearchText("nothing like this");
        // The short wait lets pending layout and paint events run before hovering and capturing.
        QTest::qWait(50);
        // True for both the light and dark data rows, since both use the content "data".
        if (content == "data") {
            RowListView* list = page->list();
            screenshot::hoverRow(list, 0);
            QCOMPARE(list->hoveredRow(), 0);
        }
        // The file name comes from the data tag, for example main-shortcuts-data-dark.
        QVERIFY(!screenshot::save(&window, QString("main-shortcuts-") + QTest::currentDataTag())
                     .isEmpty());
    }

    void sheets_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void sheets()
    {
        QFETCH(bool, dark);
        screenshot::usePalette(dark);
        PageFixture fixture;
        fill(fixture);
        MainAppWindow window(fixture.services(), fixture.dictation);
        QVERIFY(screenshot::showPage(window, NavigationSection::quickPhrases));
        auto* page = window.findChild<QuickPhrasesView*>();

        page->showAddSheet();
        auto* add = qobject_cast<ShortcutSheet*>(page->sheet());
        QVERIFY(add);
        QVERIFY(!screenshot::saveShown(add, screenshot::variant("sheet-shortcuts-add", dark))
                     .isEmpty());
        // Spaces around the trigger show in the preview, which displays the text as typed.
        add->triggerField()->setText("  my address ");
        add->expansionField()->setPlainText("221B Example Street\nFlat 2\nSpringfield, EX 01234");
        QVERIFY(!screenshot::saveSettled(
            add, screenshot::variant("sheet-shortcuts-add-preview", dark), 20)
                     .isEmpty());
        // The add sheet is closed before editPhrase opens the next sheet.
        add->reject();

        page->editPhrase(fixture.quickPhrases.phrases().at(1));
        auto* edit = qobject_cast<ShortcutSheet*>(page->sheet());
        QVERIFY(edit);
        QVERIFY(!screenshot::saveShown(edit, screenshot::variant("sheet-shortcuts-edit", dark))
                     .isEmpty());
        edit->reject();
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestShortcutsScreenshots)
#include "tst_shortcuts_screenshots_x11.moc"
