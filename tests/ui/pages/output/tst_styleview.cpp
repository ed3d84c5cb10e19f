/*
 * Checks StyleView against a PageFixture's settings and store. Building the page writes nothing
 * and shows the default style and toggles. Each card click or toggle produces one store write
 * under the userSettings key. Changes made on the settings elsewhere show up on the page without
 * extra writes; selectedCards reads the page's state back as the texts of its selected cards.
 */
#include <QSignalSpy>
#include <QTest>

#include "support/StoreWrites.h"
#include "support/PageFixture.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/pages/output/OutputStyleCard.h"
#include "ui/pages/output/StyleView.h"
#include "ui/pages/output/ToggleSettingRow.h"

namespace {

// Returns the texts of the selected cards in page order; comparing the result to a one-item list
// also proves that no other card is selected.
QStringList selectedCards(const StyleView& page)
{
    QStringList selected;
    for (const OutputStyleCard* card : page.styleCards())
        if (card->isSelected()) selected.append(card->text());
    return selected;
}

} // namespace

// The Output Format page: the default selection, one save per click, and the settings as
// the only state.
class TestStyleView : public QObject
{
    Q_OBJECT
private slots:
    void defaults()
    {
        PageFixture fixture;
        // Snapshot taken before the page is built, so the comparison shows that construction saves
        // nothing.
        const auto before = fixture.storeSnapshot();
        StyleView page(fixture.settings);
        QCOMPARE(fixture.storeSnapshot(), before);
        QStringList order;
        for (const OutputStyleCard* card : page.styleCards())
            order.append(card->text());
        QCOMPARE(order,
            (QStringList { "Verbatim", "Clean", "Professional", "Formal", "Casual", "Very Casual",
                "Technical" }));
        QCOMPARE(selectedCards(page), QStringList { "Clean" });
        QVERIFY(page.capitalizeRow()->isOn());
        QVERIFY(page.fillersRow()->isOn());
        QVERIFY(!page.grammarRow()->isOn());
        QCOMPARE(OutputStyleCard::tag(WritingStyle::veryCasual), QString("Minimal formatting"));
        QCOMPARE(OutputStyleCard::example(WritingStyle::casual),
            QString("Hey, let's have a meeting about this"));
    }

    void everyClickSavesOnce()
    {
        PageFixture fixture;
        StyleView page(fixture.settings);
        // Sized and shown so the cards have real geometry for the mouse click.
        page.resize(700, 1400);
        page.show();
        // Settled before the spy exists, so only writes caused by the clicks are counted.
        settleWrites(fixture.store);
        QSignalSpy writes(&fixture.store, &platform::UserDefaults::valueChanged);
        // Anywhere on the card selects it, its example text included.
        OutputStyleCard* formal = page.styleCards().at(3);
        // Aimed 20 pixels above the card's bottom edge rather than its centre, to hit its lower
        // part.
        QTest::mouseClick(
            formal, Qt::LeftButton, {}, QPoint(formal->width() / 2, formal->height() - 20));
        QCOMPARE(fixture.settings.writingStyle(), WritingStyle::formal);
        QCOMPARE(selectedCards(page), QStringList { "Formal" });
        settleWrites(fixture.store);
        QCOMPARE(writes.size(), 1);
        // The selected card again: the same value, saved again.
        formal->click();
        settleWrites(fixture.store);
        QCOMPARE(writes.size(), 2);
        QCOMPARE(selectedCards(page), QStringList { "Formal" });

        page.grammarRow()->toggle()->click();
        QVERIFY(fixture.settings.enableGrammarCorrection());
        page.fillersRow()->toggle()->click();
        QVERIFY(!fixture.settings.removeFillersWords());
        page.capitalizeRow()->toggle()->click();
        QVERIFY(!fixture.settings.capitalizeSentences());
        settleWrites(fixture.store);
        // Five writes: two card clicks and three toggles, each saved separately.
        QCOMPARE(writes.size(), 5);
        // Every write names the same userSettings key, so all these settings share one stored
        // value.
        for (const auto& write : writes)
            QCOMPARE(write.at(0).toString(), QString("userSettings"));

        // What was saved is what a fresh start reads.
        MemorySecretStore secrets;
        // A new UserSettings on the same store, with an empty secret store, must read back all
        // four changed values.
        UserSettings reloaded(fixture.store, secrets);
        QCOMPARE(reloaded.writingStyle(), WritingStyle::formal);
        QVERIFY(reloaded.enableGrammarCorrection());
        QVERIFY(!reloaded.removeFillersWords());
        QVERIFY(!reloaded.capitalizeSentences());
    }

    void followsChangesMadeElsewhere()
    {
        PageFixture fixture;
        StyleView page(fixture.settings);
        settleWrites(fixture.store);
        QSignalSpy writes(&fixture.store, &platform::UserDefaults::valueChanged);
        fixture.settings.setWritingStyle(WritingStyle::technical);
        fixture.settings.setEnableGrammarCorrection(true);
        QCOMPARE(selectedCards(page), QStringList { "Technical" });
        QVERIFY(page.grammarRow()->isOn());
        // Showing the change writes nothing more than the change itself.
        settleWrites(fixture.store);
        // Two writes, one per setter; updating the selected card and the grammar toggle from the
        // settings adds none.
        QCOMPARE(writes.size(), 2);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestStyleView)
#include "tst_styleview.moc"
