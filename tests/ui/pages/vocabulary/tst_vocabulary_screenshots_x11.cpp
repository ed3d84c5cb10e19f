#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QCheckBox>
#include <QTest>

#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/RowListView.h"
#include "ui/kit/EmptyStateView.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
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

    // With words at the default size; empty at each size: at the smallest, the empty state's
    // symbol was drawn over its title. Its parts never overlap.
    void page_data()
    {
        QTest::addColumn<bool>("withData");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("data") << true << false << QSize();
        QTest::newRow("data-dark") << true << true << QSize();
        QTest::newRow("empty") << false << false << QSize();
        for (const bool dark : { false, true }) {
            const QString suffix = dark ? "-dark" : "";
            QTest::newRow(qPrintable("empty-800x600" + suffix)) << false << dark << QSize(800, 600);
            QTest::newRow(qPrintable("empty-minimum" + suffix))
                << false << dark << MainAppWindow::minimumContentSize;
            QTest::newRow(qPrintable("empty-1600x1000" + suffix))
                << false << dark << QSize(1600, 1000);
        }
    }
    void page()
    {
        QFETCH(bool, withData);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        screenshot::usePalette(dark);
        PageFixture fixture;
        if (withData) fill(fixture);
        MainAppWindow window(fixture.services(), fixture.dictation);
        if (size.isValid()) window.resize(size);
        QVERIFY(screenshot::showPage(window, NavigationSection::dictionary));
        auto* page = window.findChild<DictionaryView*>();
        QVERIFY(page);
        QTest::qWait(50);
        if (!withData) {
            auto* empty = page->findChild<EmptyStateView*>("vocabularyEmptyState");
            QVERIFY(empty && empty->isVisible());
            QList<QRect> parts;
            for (QWidget* part : { static_cast<QWidget*>(empty->symbolLabel()),
                     static_cast<QWidget*>(empty->titleLabel()),
                     static_cast<QWidget*>(empty->messageLabel()) }) {
                if (!part->isVisible()) continue;
                for (const QRect& other : std::as_const(parts))
                    QVERIFY2(!other.intersects(part->geometry()),
                        qPrintable(QString("%1 overlaps").arg(part->metaObject()->className())));
                QVERIFY(empty->rect().contains(part->geometry()));
                parts.append(part->geometry());
            }
            QVERIFY(empty->titleLabel()->isVisible());
        }
        if (withData) {
            // The pointer over the second row shows its edit button and switch.
            RowListView* list = page->list();
            screenshot::hoverRow(list, 1);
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
        screenshot::usePalette(dark);
        PageFixture fixture;
        fill(fixture);
        MainAppWindow window(fixture.services(), fixture.dictation);
        QVERIFY(screenshot::showPage(window, NavigationSection::dictionary));
        auto* page = window.findChild<DictionaryView*>();

        page->showAddSheet();
        auto* add = qobject_cast<DictionaryWordSheet*>(page->sheet());
        QVERIFY(add);
        QVERIFY(!screenshot::saveShown(add, screenshot::variant("sheet-vocabulary-add", dark))
                     .isEmpty());
        add->correctionToggle()->setChecked(true);
        add->soundsLikeField()->setText("cube cuddle");
        add->wordField()->setText("kubectl");
        QVERIFY(!screenshot::saveSettled(
            add, screenshot::variant("sheet-vocabulary-add-correction", dark), 20)
                     .isEmpty());
        add->reject();

        page->editWord(fixture.dictionary.words().at(1));
        auto* edit = qobject_cast<DictionaryWordSheet*>(page->sheet());
        QVERIFY(edit);
        QVERIFY(!screenshot::saveShown(edit, screenshot::variant("sheet-vocabulary-edit", dark))
                     .isEmpty());
        edit->reject();
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestVocabularyScreenshots)
#include "tst_vocabulary_screenshots_x11.moc"
