#include <QApplication>
#include <QMouseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QCheckBox>
#include <QTest>

#include "support/PageFixture.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/RowListView.h"
#include "ui/pages/vocabulary/DictionaryView.h"
#include "ui/pages/vocabulary/DictionaryWordSheet.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

// The main window on the Vocabulary page with words and without, and both word sheets, in
// the default and a dark palette, rendered by the test X server and saved for a look.
class TestVocabularyScreenshots : public QObject
{
    Q_OBJECT
private:
    static void fill(PageFixture& fixture)
    {
        auto& words = fixture.dictionary;
        words.addWord("Kubernetes", std::nullopt, WordCategory::technical);
        words.addWord("MacBook", QString("mackbook"), WordCategory::brand);
        words.addWord("Dr. Okonkwo-Fitzgerald", std::nullopt, WordCategory::name);
        words.addWord("GraphQL", QString("graph q l"), WordCategory::technical);
        words.addWord("Reykjavík", std::nullopt, WordCategory::place);
        words.addWord("acetaminophen", QString("a seat a mino fen"), WordCategory::medical);
        words.addWord("habeas corpus", std::nullopt, WordCategory::legal);
        words.addWord("<b>not bold</b>", std::nullopt, WordCategory::other);
        words.toggleWord(words.words().at(4));
    }

private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void page_data()
    {
        QTest::addColumn<bool>("withData");
        QTest::addColumn<bool>("dark");
        QTest::newRow("data") << true << false;
        QTest::newRow("data-dark") << true << true;
        QTest::newRow("empty") << false << false;
    }
    void page()
    {
        QFETCH(bool, withData);
        QFETCH(bool, dark);
        QApplication::setPalette(dark ? screenshot::darkPalette() : screenshot::lightPalette());
        PageFixture fixture;
        if (withData) fill(fixture);
        MainAppWindow window(fixture.services(), fixture.dictation);
        window.makeKeyAndOrderFront();
        window.mainAppView()->setSelectedSection(NavigationSection::dictionary);
        auto* page = window.findChild<DictionaryView*>();
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        if (withData) {
            // The pointer over the second row shows its edit button and switch.
            RowListView* list = page->list();
            // A synthetic move, grabbed at once: the shared X pointer may be anywhere.
            const QPointF at = list->rowRect(1).center();
            QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton,
                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &move);
            QCOMPARE(list->hoveredRow(), 1);
        }
        QVERIFY(!screenshot::save(&window, QString("main-vocabulary-") + QTest::currentDataTag())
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
        QApplication::setPalette(dark ? screenshot::darkPalette() : screenshot::lightPalette());
        PageFixture fixture;
        fill(fixture);
        MainAppWindow window(fixture.services(), fixture.dictation);
        window.makeKeyAndOrderFront();
        window.mainAppView()->setSelectedSection(NavigationSection::dictionary);
        auto* page = window.findChild<DictionaryView*>();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString suffix = dark ? "-dark" : "";

        page->showAddSheet();
        auto* add = qobject_cast<DictionaryWordSheet*>(page->sheet());
        QVERIFY(add);
        QVERIFY(QTest::qWaitForWindowExposed(add));
        QVERIFY(!screenshot::save(add, "sheet-vocabulary-add" + suffix).isEmpty());
        add->correctionToggle()->setChecked(true);
        add->soundsLikeField()->setText("cube cuddle");
        add->wordField()->setText("kubectl");
        QTest::qWait(20);
        QVERIFY(!screenshot::save(add, "sheet-vocabulary-add-correction" + suffix).isEmpty());
        add->reject();

        page->editWord(fixture.dictionary.words().at(1));
        auto* edit = qobject_cast<DictionaryWordSheet*>(page->sheet());
        QVERIFY(edit);
        QVERIFY(QTest::qWaitForWindowExposed(edit));
        QTest::qWait(20);
        QVERIFY(!screenshot::save(edit, "sheet-vocabulary-edit" + suffix).isEmpty());
        edit->reject();
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestVocabularyScreenshots)
#include "tst_vocabulary_screenshots_x11.moc"
