/*
 * Qt Test cases for the Text Shortcuts page. Each slot builds a PageFixture, seeds its
 * quickPhrases service through setUp and builds a QuickPhrasesView on it. It then drives the page
 * through direct calls, synthesized keys and clicks, or the clipboard. Results are checked against
 * the service's phrases, against a fresh QuickPhrasesService read from fixture.store, or by
 * counting the store's valueChanged signals after settleWrites. Sheets are reached through
 * page.sheet() and cast to AddShortcutSheet, EditShortcutSheet or their ShortcutSheet base. Each
 * *_data slot feeds rows to the test slot of the same name.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

#include "support/StoreWrites.h"
#include "support/PageFixture.h"
#include "support/RenderedPixels.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/EmptyStateView.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/RowListView.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/pages/shortcuts/AddShortcutSheet.h"
#include "ui/pages/shortcuts/EditShortcutSheet.h"
#include "ui/pages/shortcuts/QuickPhrasesView.h"
#include "ui/pages/shortcuts/TextShortcutRow.h"

namespace {

// Keeps the order of phrases, so a whole list can be compared with a single QCOMPARE against a
// QStringList literal.
QStringList triggersOf(const QList<QuickPhrase>& phrases)
{
    QStringList triggers;
    for (const auto& phrase : phrases)
        triggers.append(phrase.trigger);
    return triggers;
}

// The store starts with its built-in shortcuts; these tests start from their own.
void setUp(QuickPhrasesService& phrases, const QStringList& triggers)
{
    // Clearing first leaves only the given triggers, in the given order. Each gets the replacement
    // "expansion of <trigger>", which editKeepsIdentityAndPlace later reads back from the edit
    // sheet.
    phrases.setPhrases({});
    for (const QString& trigger : triggers)
        phrases.addPhrase(trigger, "expansion of " + trigger, std::nullopt);
}

// Pastes text into field with Ctrl+V, as a user does.
void paste(QWidget* field, const QString& text)
{
    // The text goes through the system clipboard and the field's own Ctrl+V handling rather than
    // setText, so whatever the field does with pasted text also happens here.
    QGuiApplication::clipboard()->setText(text);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

// Where a word-wrapping label breaks text at width: the positions that start a line.
QList<int> lineStarts(const QString& text, const QFont& font, int width)
{
    // Lays out the text with the label's font and word wrapping rather than resizing the label, so
    // any width can be tried cheaply. createLine calls must sit between beginLayout and endLayout.
    // Each line is given the full width, and its textStart is the index where that line begins.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts << line.textStart();
    }
    layout.endLayout();
    return starts;
}

} // namespace

// The Text Shortcuts page: count, search, empty states, deleting shown rows, the sample
// shortcuts, the row, and the two shortcut sheets.
class TestQuickPhrasesView : public QObject
{
    Q_OBJECT
private slots:
    // However narrow the window, the examples wrap between examples or after a trigger, never
    // inside a quoted phrase ("meeting / link" read as two examples).
    void examplesKeepQuotedPhrasesWhole()
    {
        PageFixture fixture;
        QuickPhrasesView page(fixture.quickPhrases);
        auto* examples = page.findChild<StyledLabel*>("shortcutExamples");
        QVERIFY(examples);
        const QString text = examples->text();
        QVERIFY(text.contains("meeting"));
        // 157 widths in 5 px steps, from 120 to 900 inclusive.
        for (int width = 120; width <= 900; width += 5) {
            for (const int start : lineStarts(text, examples->font(), width)) {
                // An odd number of quote marks before a line start means the break falls inside a
                // quoted phrase. For example, in "a b" a line starting at b has one quote before
                // it, so the check fails.
                const bool insideQuotes = text.left(start).count(u'"') % 2 == 1;
                QVERIFY2(!insideQuotes,
                    qPrintable(QStringLiteral("at %1 px a line starts with \"%2\"")
                                   .arg(width)
                                   .arg(text.mid(start, 12))));
            }
        }
    }

    // Zero gives an empty string, so the label says nothing when there are no shortcuts. 1234
    // shows that no digit grouping is inserted.
    void countLabel_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1 shortcut";
        QTest::newRow("two") << 2 << "2 shortcuts";
        QTest::newRow("no grouping") << 1234 << "1234 shortcuts";
    }
    void countLabel()
    {
        QFETCH(int, count);
        QFETCH(QString, expected);
        // countText is static, so it is checked without building a page.
        QCOMPARE(QuickPhrasesView::countText(count), expected);
    }

    void emptyStoreOffersSamples()
    {
        PageFixture fixture;
        setUp(fixture.quickPhrases, {});
        // The snapshot is compared right after construction, which shows that opening the page on
        // an empty store writes nothing by itself.
        const auto before = fixture.storeSnapshot();
        QuickPhrasesView page(fixture.quickPhrases);
        QCOMPARE(fixture.storeSnapshot(), before);
        QVERIFY(page.countLabel()->isHidden());
        QVERIFY(page.showsEmptyState());
        QCOMPARE(page.emptyState()->symbolLabel()->symbolName(), QString("bolt.badge.plus"));
        QCOMPARE(page.emptyState()->titleLabel()->text(), QString("No Shortcuts Yet"));
        QVERIFY(!page.emptyState()->actionButton()->isHidden());

        // Pending writes are settled before the spy exists, so it counts only the click's writes:
        // five, one for each sample added.
        settleWrites(fixture.store);
        QSignalSpy writes(&fixture.store, &platform::UserDefaults::valueChanged);
        page.emptyState()->actionButton()->click();
        settleWrites(fixture.store);
        QCOMPARE(writes.size(), 5);
        const auto& samples = QuickPhrasesView::sampleShortcutExamples();
        QCOMPARE(triggersOf(fixture.quickPhrases.phrases()),
            (QStringList { "my email", "my phone", "thanks email", "meeting link", "signature" }));
        // Each added phrase matches the sample at the same index, and is enabled, uncategorized
        // and unused.
        for (int i = 0; i < samples.size(); ++i) {
            const QuickPhrase& added = fixture.quickPhrases.phrases().at(i);
            QCOMPARE(added.replacement, samples.at(i).replacement);
            QVERIFY(added.isEnabled);
            QCOMPARE(added.category, std::nullopt);
            QCOMPARE(added.useCount, 0);
        }
        // Reserved example values only: these land in the user's text.
        QVERIFY(samples.at(0).replacement.endsWith("@example.com"));
        QVERIFY(samples.at(1).replacement.contains("555-01"));
        QVERIFY(samples.at(3).replacement.contains("example.com"));
        // The last sample spans three lines.
        QCOMPARE(samples.at(4).replacement.count('\n'), 2);
        QCOMPARE(page.countLabel()->text(), QString("5 shortcuts"));
        QVERIFY(!page.showsEmptyState());
    }

    // A stored trigger that equals a sample's trigger when case is ignored takes that sample's
    // place, so only 4 are added. A trailing space makes a different trigger, so all 5 are added.
    void samplesSkipATakenTrigger_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("added");
        QTest::newRow("differs in case only") << "My Email" << 4;
        QTest::newRow("a trailing space is another trigger") << "my email " << 5;
        QTest::newRow("unrelated") << "brb" << 5;
        QTest::newRow("all capitals") << QString("SIGNATURE") << 4;
    }
    void samplesSkipATakenTrigger()
    {
        QFETCH(QString, stored);
        QFETCH(int, added);
        PageFixture fixture;
        setUp(fixture.quickPhrases, { stored });
        QuickPhrasesView page(fixture.quickPhrases);
        page.addSampleShortcuts();
        QCOMPARE(fixture.quickPhrases.phrases().size(), 1 + added);
        // The stored phrase stays first and unchanged, with the samples appended after it.
        QCOMPARE(fixture.quickPhrases.phrases().first().trigger, stored);
    }

    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("capitals find the trigger")
            << "EMAIL" << QStringList { "my email", "thanks email" };
        // "Regards" is found only through the signature's replacement text, and in a different
        // case, so the search covers replacements and ignores case.
        QTest::newRow("found in the replacement only") << "Regards" << QStringList { "signature" };
        QTest::newRow("no hits") << "zzz" << QStringList {};
        QTest::newRow("untrimmed") << " email" << QStringList { "my email", "thanks email" };
    }
    void search()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        PageFixture fixture;
        setUp(fixture.quickPhrases, { "my email", "thanks email" });
        // Added outside setUp so that its replacement holds the word searched for in the "found in
        // the replacement only" row.
        fixture.quickPhrases.addPhrase("signature", "Best regards,\nAlex", std::nullopt);
        QuickPhrasesView page(fixture.quickPhrases);
        page.setSearchText(search);
        QCOMPARE(triggersOf(page.filteredPhrases()), expected);
        // The count label shows the stored total, whatever the filter hides.
        QCOMPARE(page.countLabel()->text(), QString("3 shortcuts"));
        QCOMPARE(page.showsEmptyState(), expected.isEmpty());
        // An empty result shows the no-results state, which has no action button, unlike the
        // empty-store state.
        if (expected.isEmpty()) {
            QCOMPARE(page.emptyState()->symbolLabel()->symbolName(), QString("magnifyingglass"));
            QCOMPARE(page.emptyState()->titleLabel()->text(), QString("No Results"));
            QCOMPARE(
                page.emptyState()->messageLabel()->text(), QString("Try a different search term"));
            QVERIFY(page.emptyState()->actionButton()->isHidden());
        }
    }

    void deletingWhileSearching()
    {
        PageFixture fixture;
        // Three of these five contain "email". Under the filter, shown rows 0, 1 and 2 are "my
        // email", "thanks email" and "work email".
        setUp(fixture.quickPhrases, { "brb", "my email", "omw", "thanks email", "work email" });
        QuickPhrasesView page(fixture.quickPhrases);
        page.setSearchText("email");
        settleWrites(fixture.store);
        QSignalSpy writes(&fixture.store, &platform::UserDefaults::valueChanged);
        // The first shown row, not the first stored one.
        page.deletePhrases({ 0 });
        settleWrites(fixture.store);
        // One deleted row costs one store write.
        QCOMPARE(writes.size(), 1);
        QCOMPARE(triggersOf(fixture.quickPhrases.phrases()),
            (QStringList { "brb", "omw", "thanks email", "work email" }));
        // Two at once: two writes, the last holding neither.
        page.deletePhrases({ 0, 1 });
        settleWrites(fixture.store);
        // The total is three: one from the first delete and two from this one.
        QCOMPARE(writes.size(), 3);
        // A fresh service on the same store shows what was actually written, not only what the
        // page's service holds in memory.
        QCOMPARE(triggersOf(QuickPhrasesService(fixture.store).phrases()),
            (QStringList { "brb", "omw" }));
        // The search still filters with no matching rows left, so the empty state shows.
        QVERIFY(page.showsEmptyState());
    }

    void deletingEverythingShowsTheEmptyState()
    {
        PageFixture fixture;
        setUp(fixture.quickPhrases, { "a", "b" });
        QuickPhrasesView page(fixture.quickPhrases);
        RowListView* list = page.list();
        list->selectAll();
        // Selecting all and pressing Delete goes through the list's own key handling rather than
        // deletePhrases.
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(fixture.quickPhrases.phrases().isEmpty());
        QVERIFY(page.showsEmptyState());
        // With no search active, an empty store shows the empty-store title, not the no-results
        // one.
        QCOMPARE(page.emptyState()->titleLabel()->text(), QString("No Shortcuts Yet"));
    }

    void rowTexts_data()
    {
        QTest::addColumn<qint64>("useCount");
        QTest::addColumn<QString>("usage");
        // A zero use count gives no usage text at all. One and two check the singular and plural
        // forms.
        QTest::newRow("never") << qint64(0) << "";
        QTest::newRow("once") << qint64(1) << "Expanded 1 time";
        QTest::newRow("twice") << qint64(2) << "Expanded 2 times";
    }
    void rowTexts()
    {
        QFETCH(qint64, useCount);
        QFETCH(QString, usage);
        QCOMPARE(TextShortcutRow::usageText(useCount), usage);
        QuickPhrase phrase;
        phrase.trigger = "brb";
        phrase.replacement = "be right back";
        phrase.useCount = useCount;
        TextShortcutRow rows;
        rows.setPhrases({ phrase });
        // The row text is the trigger, an arrow and the replacement, with the usage on a second
        // line only when the phrase has been used.
        QCOMPARE(rows.rowText(0), "brb → be right back" + (usage.isEmpty() ? "" : "\n" + usage));
        // A counted row is taller by its usage line.
        const QFontMetrics metrics { QFont() };
        TextShortcutRow uncounted;
        phrase.useCount = 0;
        uncounted.setPhrases({ phrase });
        // For a zero count both rows are equally tall, so the comparison must be false. For any
        // other count the counted row must be taller.
        QCOMPARE(rows.rowHeight(0, metrics) > uncounted.rowHeight(0, metrics), useCount > 0);
    }

    void switchAndEditButton()
    {
        PageFixture fixture;
        setUp(fixture.quickPhrases, { "brb", "omw" });
        // Phrases are added enabled, so this toggle disables "omw". The click on its switch below
        // must enable it again.
        fixture.quickPhrases.togglePhrase(fixture.quickPhrases.phrases().at(1));
        QuickPhrasesView page(fixture.quickPhrases);
        // The page is sized and shown so the row geometry exists before clicks are aimed at
        // switchRect, rowRect and editRect.
        page.resize(700, 600);
        page.show();
        RowListView* list = page.list();
        // The switch is in every row; the edit button only on the hovered one.
        QVERIFY(!list->switchRect(1).isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->switchRect(1).center());
        QVERIFY(QuickPhrasesService(fixture.store).phrases().at(1).isEnabled);
        // Hovering row 0 gives it an edit button and leaves row 1 with an empty edit rect.
        QTest::mouseMove(list->viewport(), list->rowRect(0).center());
        QVERIFY(!list->editRect(0).isEmpty());
        QVERIFY(list->editRect(1).isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->editRect(0).center());
        // The edit sheet opens on the hovered row's phrase.
        auto* edit = qobject_cast<EditShortcutSheet*>(page.sheet());
        QVERIFY(edit);
        QCOMPARE(edit->phrase().trigger, QString("brb"));
    }

    void sheetValidity_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("expansion");
        QTest::addColumn<bool>("valid");
        // A trigger or expansion holding only spaces and tabs is invalid, but an expansion of line
        // breaks alone is valid.
        QTest::newRow("both empty") << ""
                                    << "" << false;
        QTest::newRow("blank trigger") << " \t"
                                       << "text" << false;
        QTest::newRow("blank expansion") << "brb"
                                         << "  \t " << false;
        QTest::newRow("line breaks only count") << "brb"
                                                << "\n\n"
                                                << true;
        QTest::newRow("both filled") << "brb"
                                     << "be right back" << true;
    }
    void sheetValidity()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, expansion);
        QFETCH(bool, valid);
        PageFixture fixture;
        QuickPhrasesView page(fixture.quickPhrases);
        page.newButton()->click();
        auto* sheet = qobject_cast<AddShortcutSheet*>(page.sheet());
        QVERIFY(sheet);
        sheet->triggerField()->setText(trigger);
        sheet->expansionField()->setPlainText(expansion);
        // The confirm button and the preview both follow validity.
        QCOMPARE(sheet->confirmButton()->isEnabled(), valid);
        QCOMPARE(!sheet->preview()->isHidden(), valid);
        const qsizetype before = fixture.quickPhrases.phrases().size();
        // Return in the trigger field confirms the sheet, which adds a phrase only when the input
        // is valid.
        QTest::keyClick(sheet->triggerField(), Qt::Key_Return);
        QCOMPARE(fixture.quickPhrases.phrases().size(), before + (valid ? 1 : 0));
    }

    void addSheetTrimsButPreviewsAsTyped()
    {
        PageFixture fixture;
        setUp(fixture.quickPhrases, { "brb" });
        QuickPhrasesView page(fixture.quickPhrases);
        page.showAddSheet();
        auto* sheet = qobject_cast<AddShortcutSheet*>(page.sheet());
        // A duplicate trigger is accepted.
        sheet->triggerField()->setText("  brb\t");
        sheet->expansionField()->setPlainText("\nFirst line\nSecond line\nThird line \t");
        // The preview shows the trigger untrimmed and cuts the expansion after "First line",
        // keeping its leading break.
        QCOMPARE(sheet->previewTrigger(), QString("  brb\t"));
        QCOMPARE(sheet->previewExpansion(), QString("\nFirst line"));
        sheet->confirmButton()->click();
        const QuickPhrase added = fixture.quickPhrases.phrases().last();
        // The duplicate "brb" is stored beside the existing one.
        QCOMPARE(fixture.quickPhrases.phrases().size(), 2);
        // The trigger is trimmed at both ends. The expansion loses its trailing space and tab but
        // keeps its leading line break.
        QCOMPARE(added.trigger, QString("brb"));
        QCOMPARE(added.replacement, QString("\nFirst line\nSecond line\nThird line"));
        QVERIFY(added.isEnabled);
        QCOMPARE(added.category, std::nullopt);
        QCOMPARE(added.useCount, 0);
    }

    void editKeepsIdentityAndPlace()
    {
        PageFixture fixture;
        setUp(fixture.quickPhrases, { "brb", "omw", "ttyl" });
        QuickPhrase middle = fixture.quickPhrases.phrases().at(1);
        // The middle phrase gets a category, a use count and a disabled state, so the check below
        // shows that editing changes only the trigger and the replacement.
        middle.category = "Common";
        middle.useCount = 4;
        middle.isEnabled = false;
        fixture.quickPhrases.updatePhrase(middle);
        QuickPhrasesView page(fixture.quickPhrases);
        page.editPhrase(middle);
        auto* sheet = qobject_cast<EditShortcutSheet*>(page.sheet());
        QCOMPARE(sheet->triggerField()->text(), QString("omw"));
        QCOMPARE(sheet->expansionField()->toPlainText(), QString("expansion of omw"));
        sheet->triggerField()->setText(" on my way ");
        sheet->expansionField()->setPlainText("On my way!\n");
        sheet->confirmButton()->click();
        const QuickPhrase saved = fixture.quickPhrases.phrases().at(1);
        // The edited phrase keeps its id and its index 1. Its trigger is trimmed, while the
        // trailing line break of the expansion is kept.
        QCOMPARE(saved.id, middle.id);
        QCOMPARE(saved.trigger, QString("on my way"));
        QCOMPARE(saved.replacement, QString("On my way!\n"));
        QCOMPARE(saved.category, std::optional<QString>("Common"));
        QCOMPARE(saved.useCount, 4);
        QVERIFY(!saved.isEnabled);
    }

    // No-break spaces are part of what the user typed or stored: the sheets and the add
    // sheet's preview keep them, also when only the trigger is edited.
    void noBreakSpacesStay()
    {
        const QString expansion = QString("12%1Main St.%1%1Apt 4\nNo%1break").arg(QChar(0xA0));
        PageFixture fixture;
        setUp(fixture.quickPhrases, {});
        QuickPhrasesView page(fixture.quickPhrases);
        page.newButton()->click();
        auto* add = qobject_cast<AddShortcutSheet*>(page.sheet());
        // The trigger is typed key by key, and the expansion is pasted so the no-break spaces
        // arrive through the clipboard.
        QTest::keyClicks(add->triggerField(), "addr");
        paste(add->expansionField(), expansion);
        // The preview shows them too: it is the text as typed.
        QCOMPARE(add->previewExpansion(), expansion);
        add->confirmButton()->click();
        QCOMPARE(fixture.quickPhrases.phrases().size(), 1);
        QCOMPARE(fixture.quickPhrases.phrases().first().replacement, expansion);

        // Stored elsewhere with a no-break space at its end: editing the trigger alone leaves
        // the expansion exactly as stored.
        QuickPhrase stored = fixture.quickPhrases.phrases().first();
        // One more no-break space at the very end is stored directly. Trimming it as whitespace
        // would change the stored replacement.
        stored.replacement = expansion + QChar(0xA0);
        fixture.quickPhrases.updatePhrase(stored);
        page.editPhrase(stored);
        auto* edit = qobject_cast<EditShortcutSheet*>(page.sheet());
        edit->triggerField()->setFocus();
        // End, then "ess", turns "addr" into "address" without touching the expansion field.
        QTest::keyClick(edit->triggerField(), Qt::Key_End);
        QTest::keyClicks(edit->triggerField(), "ess");
        edit->confirmButton()->click();
        QCOMPARE(fixture.quickPhrases.phrases().first().trigger, QString("address"));
        QCOMPARE(fixture.quickPhrases.phrases().first().replacement, stored.replacement);

        // Typed into the expansion: kept as typed, only the ends trimmed.
        page.editPhrase(fixture.quickPhrases.phrases().first());
        edit = qobject_cast<EditShortcutSheet*>(page.sheet());
        edit->expansionField()->setFocus();
        // Ctrl+End moves the cursor to the end of the whole multi-line expansion. The stored
        // trailing no-break space becomes an inner one followed by the typed one and "x", so
        // neither is an end to trim.
        QTest::keyClick(edit->expansionField(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(edit->expansionField(), QString("%1x").arg(QChar(0xA0)));
        edit->confirmButton()->click();
        QCOMPARE(fixture.quickPhrases.phrases().first().replacement,
            expansion + QString("%1%1x").arg(QChar(0xA0)));
    }

    // A pasted trigger or expansion is saved whole however long; a line break in a trigger
    // is kept and its row shows it on the row's one line.
    void longAndMultiLineTextsAreKeptWhole()
    {
        const QString longTrigger = QString("t").repeated(40000);
        const QString longExpansion = QString("e").repeated(70000);
        PageFixture fixture;
        setUp(fixture.quickPhrases, {});
        QuickPhrasesView page(fixture.quickPhrases);
        page.newButton()->click();
        auto* add = qobject_cast<AddShortcutSheet*>(page.sheet());
        paste(add->triggerField(), longTrigger);
        paste(add->expansionField(), longExpansion);
        add->confirmButton()->click();
        // Lengths are compared instead of the texts, which are 40000 and 70000 characters long.
        QCOMPARE(fixture.quickPhrases.phrases().first().trigger.size(), longTrigger.size());
        QCOMPARE(fixture.quickPhrases.phrases().first().replacement.size(), longExpansion.size());

        page.newButton()->click();
        add = qobject_cast<AddShortcutSheet*>(page.sheet());
        // The trigger field gets "two\nlines" by paste, and the saved trigger keeps the break.
        paste(add->triggerField(), "two\nlines");
        paste(add->expansionField(), "text");
        add->confirmButton()->click();
        QCOMPARE(fixture.quickPhrases.phrases().last().trigger, QString("two\nlines"));

        // The row with the break is drawn like the row without one: nothing spills over.
        setUp(fixture.quickPhrases, { "two lines", "two\nlines" });
        page.resize(700, 500);
        page.show();
        // Processing events lets the shown page lay out and paint before its viewport is grabbed.
        QCoreApplication::processEvents();
        auto* list = page.findChild<RowListView*>();
        QVERIFY(list);
        const QImage image = list->viewport()->grab().toImage();
        const QRect plainRow = list->rowRect(0);
        const QRect brokenRow = list->rowRect(1);
        const auto plain = pixels::inkRows(image.copy(plainRow), 60, plainRow.width() - 60);
        const auto broken = pixels::inkRows(image.copy(brokenRow), 60, brokenRow.width() - 60);
        // The plain row must contain ink, so an empty grab cannot pass just by being equal to
        // another empty grab.
        QVERIFY(plain.first >= 0);
        QCOMPARE(broken, plain);
    }

    void cancellingLeavesTheStoreAlone()
    {
        PageFixture fixture;
        setUp(fixture.quickPhrases, { "brb" });
        QuickPhrasesView page(fixture.quickPhrases);
        const auto before = fixture.storeSnapshot();
        page.showAddSheet();
        auto* add = qobject_cast<ShortcutSheet*>(page.sheet());
        add->triggerField()->setText("x");
        add->expansionField()->setPlainText("y");
        // The store is left alone three ways: Escape in the add sheet, and the close and cancel
        // buttons of the edit sheet.
        QTest::keyClick(add->triggerField(), Qt::Key_Escape);
        page.editPhrase(fixture.quickPhrases.phrases().first());
        qobject_cast<ShortcutSheet*>(page.sheet())->closeButton()->click();
        page.editPhrase(fixture.quickPhrases.phrases().first());
        qobject_cast<ShortcutSheet*>(page.sheet())->cancelButton()->click();
        QCOMPARE(fixture.storeSnapshot(), before);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestQuickPhrasesView)
#include "tst_quickphrasesview.moc"
