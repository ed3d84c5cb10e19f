/*
 * Drives DictionaryView against a PageFixture whose dictionary service writes to the fixture's
 * store, with a fresh fixture in every slot. Most slots fill the dictionary with the nine words of
 * fill(), set a category or search through the page's setters, chip clicks, mouse or key events,
 * and then compare the page's filtered list, chips, labels and empty state. Changes are also
 * checked in the store, either by a snapshot taken earlier or by loading a second
 * DictionaryService from the same store. The add and edit sheets are reached through page.sheet(),
 * and the helpers flatten entries and chips into string lists so whole sequences, order included,
 * can be compared at once.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "support/StoreWrites.h"
#include "support/PageFixture.h"
#include "support/RenderedPixels.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/Chip.h"
#include "ui/kit/EmptyStateView.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/RowListView.h"
#include "ui/kit/SearchField.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/vocabulary/AddDictionaryWordSheet.h"
#include "ui/pages/vocabulary/DictionaryView.h"
#include "ui/pages/vocabulary/EditDictionaryWordSheet.h"

namespace {

// Keeps the entries' order, so a comparison checks the sort as well as which words are there.
QStringList wordsOf(const QList<DictionaryWord>& entries)
{
    QStringList words;
    for (const auto& entry : entries)
        words.append(entry.word);
    return words;
}

// Each chip becomes its text, its count text and a star when selected, e.g. "Technical(2)*".
QStringList chipTexts(const DictionaryView& page)
{
    QStringList texts;
    for (const Chip* chip : page.categoryChips())
        texts.append(chip->text() + chip->countText() + (chip->isSelected() ? "*" : ""));
    return texts;
}

// Words stored in this order; the technical ones also answer to a sound-alike.
void fill(DictionaryService& words)
{
    // Tests below index into this stored order: position 6 is "café" and 7 is "New York", and the
    // brand rows sorted for display are Apple, MacBook, Zoom.
    words.addWord("apple", std::nullopt, WordCategory::other);
    words.addWord("Zoom", std::nullopt, WordCategory::brand);
    words.addWord("Apple", std::nullopt, WordCategory::brand);
    words.addWord("kubectl", QString("cube control"), WordCategory::technical);
    words.addWord("Kubernetes", std::nullopt, WordCategory::technical);
    words.addWord("MacBook", QString("mackbook"), WordCategory::brand);
    words.addWord("café", std::nullopt, WordCategory::place);
    words.addWord("New York", std::nullopt, WordCategory::place);
    words.addWord("KubeCon", QString("cube con"), WordCategory::other);
}

// Every chip of the page is drawn whole and sits above the search field.
void chipsAreWhole(DictionaryView& page)
{
    // Lets pending layout run, so chip geometry reflects the word just added.
    QCoreApplication::processEvents();
    const QWidget* search = page.findChild<SearchField*>();
    // The search field's top in page coordinates, the line filled chips must stay above.
    const int searchTop = search->mapTo(&page, QPoint(0, 0)).y();
    QList<Chip*> chips = page.findChildren<Chip*>();
    QVERIFY(chips.size() > 5);
    for (const Chip* chip : chips) {
        // A hidden chip has an empty visible region and would fail the next check for no reason.
        if (!chip->isVisible()) continue;
        // A chip clipped by its parent or a sibling has a visible region smaller than its own
        // rect.
        QCOMPARE(chip->visibleRegion().boundingRect(), chip->rect());
        const QRect onPage(chip->mapTo(&page, QPoint(0, 0)), chip->size());
        QVERIFY(page.rect().contains(onPage));
        // Outlined chips are exempt; only the others must end above the search field.
        if (!chip->isOutlined()) QVERIFY(onPage.bottom() < searchTop);
    }
}

DictionaryWordSheet* openSheet(DictionaryView& page)
{
    // Yields null when no sheet is open or it is of another type, so callers must open one first.
    return qobject_cast<DictionaryWordSheet*>(page.sheet());
}

// Pastes text into field with Ctrl+V, as a user does.
void paste(QWidget* field, const QString& text)
{
    // Goes through the system clipboard, so whatever it held before is replaced.
    QGuiApplication::clipboard()->setText(text);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

// The Vocabulary page: counts, chips, filtering and sorting, deleting the shown rows, the
// row's switch and edit button, and the two word sheets.
class TestDictionaryView : public QObject
{
    Q_OBJECT
private slots:
    void emptyVocabulary()
    {
        PageFixture fixture;
        // Taken before the page exists, so the comparison shows that building the page writes
        // nothing.
        const auto before = fixture.storeSnapshot();
        DictionaryView page(fixture.dictionary);
        QCOMPARE(fixture.storeSnapshot(), before);
        // The count never turns singular: one word reads "1 words".
        QCOMPARE(page.countLabel()->text(), QString("0 words"));
        QCOMPARE(chipTexts(page), QStringList { "All(0)*" });
        QVERIFY(page.showsEmptyState());
        QCOMPARE(page.emptyState()->titleLabel()->text(), QString("Your Vocabulary is Empty"));
        QCOMPARE(page.emptyState()->messageLabel()->text(),
            QString("Add words that Quillmar should recognize correctly"));
        QCOMPARE(page.exampleChips().size(), 5);
        // Second of the five example chips.
        QCOMPARE(page.exampleChips().at(1)->text(), QString("postgres → PostgreSQL"));
    }

    // The chip row appears whole with the first word, and wraps when every category is in
    // use rather than cutting the last chips off.
    void chipRowsShowEveryChipWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("800 px window") << 600;
        QTest::newRow("narrowest window") << 480;
    }
    void chipRowsShowEveryChipWhole()
    {
        QFETCH(int, width);
        PageFixture fixture;
        DictionaryView page(fixture.dictionary);
        page.resize(width, 600);
        page.show();
        fixture.dictionary.addWord("Kubernetes", std::nullopt, WordCategory::technical);
        // One word gives two chips: All and its category.
        QCOMPARE(page.categoryChips().size(), 2);
        chipsAreWhole(page);
        // Adds one word per category of the table, so the next check expects All plus a chip for
        // each.
        for (const auto& [category, raw] : EnumCases<WordCategory>::table)
            fixture.dictionary.addWord(QString::fromLatin1(raw) + "word", std::nullopt, category);
        QCOMPARE(page.categoryChips().size(), 8);
        chipsAreWhole(page);
    }

    void countAlwaysSaysWords()
    {
        PageFixture fixture;
        fixture.dictionary.addWord("Kubernetes", std::nullopt, WordCategory::technical);
        DictionaryView page(fixture.dictionary);
        QCOMPARE(page.countLabel()->text(), QString("1 words"));
        fixture.dictionary.addWord("GraphQL", std::nullopt, WordCategory::technical);
        QCOMPARE(page.countLabel()->text(), QString("2 words"));
    }

    void chipsCountEveryEntryOfTheirCategory()
    {
        PageFixture fixture;
        fill(fixture.dictionary);
        // A category whose only entry is switched off keeps its chip.
        fixture.dictionary.toggleWord(fixture.dictionary.words().at(6));
        fixture.dictionary.toggleWord(fixture.dictionary.words().at(7));
        DictionaryView page(fixture.dictionary);
        // The search does not narrow the counts: All stays at 9 and Brand at 3 with "kube" typed.
        page.setSearchText("kube");
        QCOMPARE(chipTexts(page),
            (QStringList { "All(9)*", "Place(2)", "Technical(2)", "Brand(3)", "Other(2)" }));
        // Chip 2 is Technical in the order shown above.
        page.categoryChips().at(2)->click();
        QCOMPARE(page.selectedCategory(), std::optional(WordCategory::technical));
        QCOMPARE(chipTexts(page),
            (QStringList { "All(9)", "Place(2)", "Technical(2)*", "Brand(3)", "Other(2)" }));
        // Clicking the selected chip again keeps it; only "All" clears it.
        page.categoryChips().at(2)->click();
        QCOMPARE(page.selectedCategory(), std::optional(WordCategory::technical));
        page.categoryChips().at(0)->click();
        QCOMPARE(page.selectedCategory(), std::nullopt);
    }

    void filterAndSort_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        // -1 means no category is set on the page.
        const int all = -1;
        // Sorted by code point, so capitals come first: "Zoom" ('Z', 0x5A) precedes "apple" ('a',
        // 0x61), and "café" precedes "kubectl".
        QTest::newRow("everything, code point order")
            << all << ""
            << QStringList { "Apple", "KubeCon", "Kubernetes", "MacBook", "New York", "Zoom",
                   "apple", "café", "kubectl" };
        // Matching ignores letter case.
        QTest::newRow("technical and kube in any case")
            << int(WordCategory::technical) << "KUBE" << QStringList { "Kubernetes", "kubectl" };
        // "mack" appears only in the sound-alike "mackbook", so the sound-alike is searched too.
        QTest::newRow("found by its sound-alike") << all << "mack" << QStringList { "MacBook" };
        QTest::newRow("sound-alike of a technical word")
            << int(WordCategory::technical) << "control" << QStringList { "kubectl" };
        // "cafe" does not match "café": accents are not folded.
        QTest::newRow("accents count") << all << "cafe" << QStringList {};
        // Two of them through their sound-alikes.
        QTest::newRow("a space is a search")
            << all << " " << QStringList { "KubeCon", "New York", "kubectl" };
        QTest::newRow("category alone")
            << int(WordCategory::brand) << "" << QStringList { "Apple", "MacBook", "Zoom" };
    }
    void filterAndSort()
    {
        QFETCH(int, category);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        PageFixture fixture;
        fill(fixture.dictionary);
        DictionaryView page(fixture.dictionary);
        // The int column is cast back to the enum only when a category was given.
        if (category >= 0) page.setSelectedCategory(WordCategory(category));
        page.setSearchText(search);
        QCOMPARE(wordsOf(page.filteredWords()), expected);
        // The list widget shows exactly the filtered rows.
        QCOMPARE(page.list()->rowCount(), expected.size());
        // The empty state appears only when the filter leaves nothing.
        QCOMPARE(page.showsEmptyState(), expected.isEmpty());
        if (expected.isEmpty())
            QCOMPARE(page.emptyState()->titleLabel()->text(), QString("No Results"));
    }

    void sortComposesFirstAndKeepsTies()
    {
        PageFixture fixture;
        // "é" typed as e + combining acute sorts as the composed letter, after "éa".
        fixture.dictionary.addWord(QString("e\u0301z"), std::nullopt, WordCategory::other);
        fixture.dictionary.addWord(QString("\u00e9a"), std::nullopt, WordCategory::other);
        fixture.dictionary.addWord("Same", QString("first"), WordCategory::other);
        fixture.dictionary.addWord("Same", QString("second"), WordCategory::other);
        DictionaryView page(fixture.dictionary);
        const auto shown = page.filteredWords();
        // "Same" ('S', 0x53) sorts before both words starting with é (U+00E9), and its two entries
        // keep the order they were added, so ties are stable.
        QCOMPARE(shown.at(0).soundsLike, std::optional<QString>("first"));
        QCOMPARE(shown.at(1).soundsLike, std::optional<QString>("second"));
        // After composing, both start with U+00E9; then 'a' beats 'z', so "éa" leads.
        QCOMPARE(shown.at(2).word, QString("\u00e9a"));
        QCOMPARE(shown.at(3).word, QString("e\u0301z"));
    }

    void deletingShownRowsRemovesExactlyThose()
    {
        PageFixture fixture;
        fill(fixture.dictionary);
        DictionaryView page(fixture.dictionary);
        page.setSelectedCategory(WordCategory::brand);
        // Shown: Apple, MacBook, Zoom; stored: apple, Zoom, Apple, kubectl, ...
        settleWrites(fixture.store);
        QSignalSpy writes(&fixture.store, &platform::UserDefaults::valueChanged);
        // Indices are rows of the shown list Apple, MacBook, Zoom: 1 and 2 are MacBook and Zoom,
        // while the stored "Apple" at position 2 stays.
        page.deleteWords({ 1, 2 });
        settleWrites(fixture.store);
        // Exactly two store writes for the deletion.
        QCOMPARE(writes.size(), 2);
        const QStringList remaining { "apple", "Apple", "kubectl", "Kubernetes", "café", "New York",
            "KubeCon" };
        QCOMPARE(wordsOf(fixture.dictionary.words()), remaining);
        // A service loaded from the same store proves the deletion was saved, not only held in
        // memory.
        DictionaryService reloaded(fixture.store);
        QCOMPARE(wordsOf(reloaded.words()), remaining);
        QCOMPARE(wordsOf(page.filteredWords()), QStringList { "Apple" });
    }

    void deleteKeyOnSelectedRows()
    {
        PageFixture fixture;
        fill(fixture.dictionary);
        DictionaryView page(fixture.dictionary);
        page.setSearchText("kube");
        RowListView* list = page.list();
        // With "kube" the rows are KubeCon, Kubernetes, kubectl, so row 2 is kubectl.
        list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(wordsOf(page.filteredWords()), (QStringList { "KubeCon", "Kubernetes" }));
        // One of nine stored words is gone.
        QCOMPARE(fixture.dictionary.words().size(), 8);
    }

    void deletingTheWholeCategoryLeavesNoResults()
    {
        PageFixture fixture;
        fill(fixture.dictionary);
        DictionaryView page(fixture.dictionary);
        page.setSelectedCategory(WordCategory::place);
        // Place holds only "café" and "New York", so both rows go.
        page.deleteWords({ 0, 1 });
        QVERIFY(page.showsEmptyState());
        QCOMPARE(page.emptyState()->titleLabel()->text(), QString("No Results"));
        QCOMPARE(page.emptyState()->messageLabel()->text(),
            QString("Try a different search term or category"));
        // The chip is gone and none shows as selected.
        QCOMPARE(
            chipTexts(page), (QStringList { "All(7)", "Technical(2)", "Brand(3)", "Other(2)" }));
        // "All" brings back every one of the seven remaining words.
        page.categoryChips().at(0)->click();
        QCOMPARE(page.list()->rowCount(), 7);
        QVERIFY(!page.showsEmptyState());
    }

    void rowSwitchAndEditButton()
    {
        PageFixture fixture;
        fill(fixture.dictionary);
        DictionaryView page(fixture.dictionary);
        page.resize(700, 600);
        page.show();
        RowListView* list = page.list();
        // The third row is Kubernetes; its switch shows once the pointer is over it.
        QVERIFY(list->switchRect(2).isEmpty());
        QTest::mouseMove(list->viewport(), list->rowRect(2).center());
        QCOMPARE(list->hoveredRow(), 2);
        // The click lands on the switch of the hovered row and turns the word off.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->switchRect(2).center());
        // Reads the word from a fresh service on the store, so the check is of the saved value.
        const auto stored = [&] {
            const DictionaryService reloaded(fixture.store);
            for (const auto& entry : reloaded.words())
                if (entry.word == "Kubernetes") return entry;
            return DictionaryWord();
        };
        QVERIFY(!stored().isEnabled);
        // Row text is the main line and the category label, separated by a line break.
        QCOMPARE(list->model()->data(list->model()->index(2, 0)).toString(),
            QString("Kubernetes\nTechnical"));

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->editRect(2).center());
        // The edit button opens the edit sheet on that row's entry, already switched off.
        auto* edit = qobject_cast<EditDictionaryWordSheet*>(page.sheet());
        QVERIFY(edit);
        QCOMPARE(edit->entry().word, QString("Kubernetes"));
        QVERIFY(!edit->entry().isEnabled);
        // Closes the sheet without saving before the pointer test continues.
        edit->reject();

        // The pointer leaving the list hides the controls again.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(list->viewport(), &leave);
        QCOMPARE(list->hoveredRow(), -1);
        QVERIFY(list->switchRect(2).isEmpty());
        QVERIFY(list->editRect(2).isEmpty());
    }

    void rowMainLine_data()
    {
        QTest::addColumn<QString>("soundsLike"); // "-" for none
        QTest::addColumn<bool>("correction");
        QTest::addColumn<QString>("expected");
        QTest::newRow("correction") << "mackbook" << true << "mackbook → MacBook";
        QTest::newRow("plain word") << "-" << false << "MacBook";
        // A correction with no sound-alike still shows the arrow, with nothing before it.
        QTest::newRow("correction without a sound-alike") << "-" << true << " → MacBook";
    }
    void rowMainLine()
    {
        QFETCH(QString, soundsLike);
        QFETCH(bool, correction);
        QFETCH(QString, expected);
        DictionaryWord entry;
        entry.word = "MacBook";
        entry.soundsLike = soundsLike == "-" ? std::nullopt : std::optional(soundsLike);
        entry.isCorrection = correction;
        entry.category = WordCategory::brand;
        // The static main line and the row model's text agree; the model adds "\n" and the
        // category label.
        QCOMPARE(DictionaryWordRow::mainLine(entry), expected);
        DictionaryWordRow rows;
        rows.setWords({ entry });
        QCOMPARE(rows.rowText(0), expected + "\nBrand");
    }

    void addSheet_data()
    {
        QTest::addColumn<bool>("correction");
        QTest::addColumn<QString>("soundsLike");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("savedWord");
        QTest::addColumn<QString>("savedSoundsLike"); // "-" for none
        // Each row types its sound-alike with the switch on, then sets the switch as the
        // correction column says.
        QTest::newRow("blank word") << false << ""
                                    << " \t " << false << ""
                                    << "-";
        QTest::newRow("trimmed, inner spaces kept") << false << ""
                                                    << "  MacBook Pro\t" << true << "MacBook Pro"
                                                    << "-";
        QTest::newRow("correction") << true << " mackbook "
                                    << "MacBook" << true << "MacBook"
                                    << "mackbook";
        // A whitespace-only sound-alike saves a plain word although the switch is on.
        QTest::newRow("blank sound-alike is a plain word") << true << " \t"
                                                           << "MacBook" << true << "MacBook"
                                                           << "-";
        // Turning the switch off drops what was typed as the sound-alike.
        QTest::newRow("sound-alike with the switch off") << false << "mackbook"
                                                         << "MacBook" << true << "MacBook"
                                                         << "-";
        // Trailing spaces are trimmed but a leading line break survives.
        QTest::newRow("line breaks stay") << false << ""
                                          << "\nHi " << true << "\nHi"
                                          << "-";
    }
    void addSheet()
    {
        QFETCH(bool, correction);
        QFETCH(QString, soundsLike);
        QFETCH(QString, word);
        QFETCH(bool, valid);
        QFETCH(QString, savedWord);
        QFETCH(QString, savedSoundsLike);
        PageFixture fixture;
        DictionaryView page(fixture.dictionary);
        page.addButton()->click();
        DictionaryWordSheet* sheet = openSheet(page);
        QVERIFY(qobject_cast<AddDictionaryWordSheet*>(sheet));
        // A new sheet starts in the "other" category.
        QCOMPARE(sheet->category(), WordCategory::other);
        // Typed while the switch is on, then the switch set as the row says.
        sheet->correctionToggle()->setChecked(true);
        QTest::keyClicks(sheet->soundsLikeField(), soundsLike);
        sheet->correctionToggle()->setChecked(correction);
        sheet->wordField()->setText(word);
        QCOMPARE(sheet->confirmButton()->isEnabled(), valid);
        // Return in the word field confirms; with an invalid word nothing is stored.
        QTest::keyClick(sheet->wordField(), Qt::Key_Return);
        if (!valid) {
            QVERIFY(fixture.dictionary.words().isEmpty());
            return;
        }
        QCOMPARE(fixture.dictionary.words().size(), 1);
        const DictionaryWord added = fixture.dictionary.words().first();
        QCOMPARE(added.word, savedWord);
        QCOMPARE(added.soundsLike.value_or("-"), savedSoundsLike);
        // A word counts as a correction exactly when a sound-alike was saved.
        QCOMPARE(added.isCorrection, savedSoundsLike != "-");
        QCOMPARE(added.category, WordCategory::other);
        QVERIFY(added.isEnabled);
        QCOMPARE(page.countLabel()->text(), QString("1 words"));
        // The new word's chip is the last one.
        QCOMPARE(chipTexts(page).last(), QString("Other(1)"));
    }

    // A pasted word or sound-alike is saved whole however long; a line break in a word is
    // kept and its row shows it on the row's one line.
    void longAndMultiLineWordsAreKeptWhole()
    {
        // Both lengths exceed 32767, the default length cap of a QLineEdit.
        const QString longWord = QString("w").repeated(40000);
        const QString longHeard = QString("h").repeated(33000);
        PageFixture fixture;
        DictionaryView page(fixture.dictionary);
        page.addButton()->click();
        DictionaryWordSheet* sheet = openSheet(page);
        sheet->correctionToggle()->setChecked(true);
        paste(sheet->soundsLikeField(), longHeard);
        paste(sheet->wordField(), longWord);
        sheet->confirmButton()->click();
        QCOMPARE(fixture.dictionary.words().size(), 1);
        QCOMPARE(fixture.dictionary.words().first().word.size(), longWord.size());
        QCOMPARE(
            fixture.dictionary.words().first().soundsLike.value_or("").size(), longHeard.size());

        // Clears the list so the next checks see only the two-word entries.
        fixture.dictionary.setWords({});
        fixture.dictionary.addWord("Two words", std::nullopt, WordCategory::other);
        page.addButton()->click();
        sheet = openSheet(page);
        paste(sheet->wordField(), "Two\nwords");
        sheet->confirmButton()->click();
        // The word with a line break is stored beside "Two words" as a separate entry.
        QCOMPARE(wordsOf(fixture.dictionary.words()), QStringList({ "Two words", "Two\nwords" }));

        // The row with the break is drawn like the row without one: nothing spills over.
        page.resize(700, 600);
        page.show();
        QCoreApplication::processEvents();
        RowListView* list = page.list();
        // One grab of the viewport covers both rows.
        const QImage image = list->viewport()->grab().toImage();
        QList<QPair<int, int>> ink;
        // Sorted by code point, "Two\nwords" ('\n', 0x0A) comes before "Two words" (' ', 0x20), so
        // row 0 has the break.
        for (int row = 0; row < 2; ++row) {
            const QRect rect = list->rowRect(row);
            // Finds the inked span of each row, leaving 60 px out at both sides.
            ink.append(pixels::inkRows(image.copy(rect), 60, rect.width() - 60));
        }
        // Row 0 must have drawn something, or the equality below would prove nothing.
        QVERIFY(ink[0].first >= 0);
        // Same span in both rows: the break adds no second line.
        QCOMPARE(ink[1], ink[0]);
    }

    void addSheetTextsFollowTheSwitch()
    {
        PageFixture fixture;
        DictionaryView page(fixture.dictionary);
        page.showAddSheet();
        DictionaryWordSheet* sheet = openSheet(page);
        // The sound-alike group stays hidden until the correction switch is on.
        QVERIFY(sheet->soundsLikeGroup()->isHidden());
        QCOMPARE(sheet->wordCaption()->text(), QString("Word or phrase"));
        QCOMPARE(sheet->wordField()->placeholderText(), QString("e.g., TensorFlow"));
        sheet->correctionToggle()->setChecked(true);
        QVERIFY(!sheet->soundsLikeGroup()->isHidden());
        QCOMPARE(sheet->wordCaption()->text(), QString("Replace with..."));
        QCOMPARE(sheet->wordField()->placeholderText(), QString("e.g., PostgreSQL"));
        // Index 0 of the picker is the "name" category.
        sheet->categoryPicker()->setCurrentIndex(0);
        sheet->wordField()->setText("Ada");
        sheet->confirmButton()->click();
        QCOMPARE(fixture.dictionary.words().first().category, WordCategory::name);
    }

    void editSheet_data()
    {
        QTest::addColumn<QString>("soundsLike"); // "-" for a plain word
        QTest::addColumn<bool>("correction");
        QTest::addColumn<QString>("newSoundsLike");
        QTest::addColumn<QString>("expected"); // "-" for a plain word
        QTest::newRow("correction switched off") << "mackbook" << false << "mackbook"
                                                 << "-";
        QTest::newRow("plain word becomes a correction") << "-" << true << " macbuk "
                                                         << "macbuk";
        // A blank sound-alike saves a plain word although the switch is on.
        QTest::newRow("sound-alike cleared, switch on") << "mackbook" << true << "  "
                                                        << "-";
    }
    void editSheet()
    {
        QFETCH(QString, soundsLike);
        QFETCH(bool, correction);
        QFETCH(QString, newSoundsLike);
        QFETCH(QString, expected);
        PageFixture fixture;
        fill(fixture.dictionary);
        fixture.dictionary.addWord("MacBook",
            soundsLike == "-" ? std::nullopt : std::optional(soundsLike), WordCategory::brand);
        DictionaryWord entry = fixture.dictionary.words().last();
        // Gives the entry a use count and switches it off, so the save must keep id, count and
        // disabled state.
        entry.useCount = 7;
        fixture.dictionary.updateWord(entry);
        fixture.dictionary.toggleWord(entry);
        DictionaryView page(fixture.dictionary);
        // Edits the last stored word, the MacBook added after fill.
        page.editWord(fixture.dictionary.words().last());
        auto* sheet = qobject_cast<EditDictionaryWordSheet*>(page.sheet());
        QVERIFY(sheet);
        QCOMPARE(sheet->correctionToggle()->isChecked(), soundsLike != "-");
        if (soundsLike == "-") {
            QVERIFY(sheet->soundsLikeGroup()->isHidden());
            QCOMPARE(sheet->wordCaption()->text(), QString("Word"));
            QCOMPARE(sheet->wordField()->placeholderText(), QString());
        }
        sheet->correctionToggle()->setChecked(correction);
        sheet->soundsLikeField()->setText(newSoundsLike);
        sheet->confirmButton()->click();

        const DictionaryWord saved = fixture.dictionary.words().last();
        // Nine words from fill plus MacBook: saving an edit adds no entry.
        QCOMPARE(fixture.dictionary.words().size(), 10);
        QCOMPARE(saved.id, entry.id);
        QCOMPARE(saved.useCount, 7);
        QVERIFY(!saved.isEnabled);
        QCOMPARE(saved.soundsLike.value_or("-"), expected);
        QCOMPARE(saved.isCorrection, expected != "-");
        // Reopened, the sheet shows what was saved.
        page.editWord(saved);
        auto* reopened = qobject_cast<EditDictionaryWordSheet*>(page.sheet());
        QCOMPARE(reopened->correctionToggle()->isChecked(), expected != "-");
        QCOMPARE(reopened->soundsLikeField()->text(), expected == "-" ? QString() : expected);
    }

    void returnActsOnTheFocus_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("stored");
        // Cancel and the close button discard; the confirm button and Return in the word field
        // save.
        QTest::newRow("on Cancel") << "cancelButton" << false;
        QTest::newRow("on the close button") << "closeButton" << false;
        QTest::newRow("on the confirm button") << "confirmButton" << true;
        QTest::newRow("in the word field") << "wordField" << true;
    }
    // Return presses the focused button; in a text field it confirms.
    void returnActsOnTheFocus()
    {
        QFETCH(QString, focus);
        QFETCH(bool, stored);
        PageFixture fixture;
        DictionaryView page(fixture.dictionary);
        page.show();
        page.showAddSheet();
        // Guarded pointer, since the sheet may be deleted on close; the wait below accepts null or
        // hidden.
        QPointer<DictionaryWordSheet> sheet = openSheet(page);
        // The sheet must be the active window before setFocus can move focus into it.
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTest::keyClicks(sheet->wordField(), "Typed");
        QWidget* target = focus == "wordField" ? static_cast<QWidget*>(sheet->wordField())
                                               : sheet->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        // Confirms focus really moved, so Return goes to the intended widget.
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        QCOMPARE(
            wordsOf(fixture.dictionary.words()), stored ? QStringList { "Typed" } : QStringList());
    }

    void cancellingLeavesTheStoreAlone()
    {
        PageFixture fixture;
        fill(fixture.dictionary);
        DictionaryView page(fixture.dictionary);
        // Taken after the page is built, so only the sheets' effects are compared.
        const auto before = fixture.storeSnapshot();
        page.showAddSheet();
        openSheet(page)->wordField()->setText("Unsaved");
        // Escape closes the add sheet without saving.
        QTest::keyClick(openSheet(page)->wordField(), Qt::Key_Escape);
        // Opens the first stored word, "apple", and changes its text without saving.
        page.editWord(fixture.dictionary.words().first());
        openSheet(page)->wordField()->setText("Changed");
        openSheet(page)->cancelButton()->click();
        page.editWord(fixture.dictionary.words().first());
        openSheet(page)->wordField()->setText("Changed");
        openSheet(page)->closeButton()->click();
        // Neither Escape, Cancel nor the close button wrote to the store.
        QCOMPARE(fixture.storeSnapshot(), before);
        QCOMPARE(fixture.dictionary.words().first().word, QString("apple"));
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestDictionaryView)
#include "tst_dictionaryview.moc"
