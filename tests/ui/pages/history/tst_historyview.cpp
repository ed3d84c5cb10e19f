/*
 * Tests the History page and its rows: the filter, sort and search rules, the empty states, what
 * deleting and clearing ask of the dictation, how new and long histories fill the list, and a
 * row's selection, hover, view modes, figures, dates and clamped text. Most tests build a
 * HistoryRig, set its fake dictation's history, and construct a HistoryView or HistoryRowView on
 * rig.services(). The fake dictation records delete and clear calls, and the rig's clock can be
 * moved forward. Static helpers of HistoryView, HistoryRowView, SegmentedTextView and
 * WaveformPreview are checked directly on small inputs.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "dictation/TranscriptionViewModel.h"
#include "support/WidgetTestMain.h"
#include "HistoryTestData.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/ClampedText.h"
#include "ui/pages/history/HistoryRowView.h"
#include "ui/pages/history/HistoryView.h"
#include "ui/pages/history/SegmentedTextView.h"
#include "ui/pages/history/WaveformPreview.h"

using SortOrder = HistoryView::SortOrder;
// Registers SortOrder so it can be a QTest data column.
Q_DECLARE_METATYPE(SortOrder)

namespace {

// Record texts in list order, for comparison with an expected order.
QStringList texts(const QList<TranscriptionResult>& list)
{
    QStringList out;
    for (const auto& r : list)
        out << r.text;
    return out;
}

// The texts of the view's rows, in the order view.rows() gives them.
QStringList shownTexts(const HistoryView& view)
{
    QStringList out;
    for (auto* row : view.rows())
        out << row->result().text;
    return out;
}

// Counts the paint events a widget receives while it lives.
class PaintCounter : public QObject
{
public:
    // The filter is installed only on a non-null widget, so a failed findChild leaves the count at
    // zero; the count is held by reference, so the caller's int must outlive the counter.
    PaintCounter(QWidget* widget, int& count)
        : m_count(count)
    {
        if (widget) widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++m_count;
        // Returning false passes every event on, so counting never keeps the widget from painting.
        return false;
    }

private:
    int& m_count;
};

} // namespace

// The History page: search, the four orders, the empty states, deleting and clearing, and
// the rows' view modes.
class TestHistoryView : public QObject
{
    Q_OBJECT
private slots:
    // Fixes the locale so the date strings and the sort picker's texts compare as written.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void filterAndSort_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<SortOrder>("order");
        QTest::addColumn<QStringList>("expected");
        // Given out of order: C (20 min ago, 4.0 s), A (now, 4.0 s), B (10 min ago, 9.5 s).
        QTest::newRow("newest: sorted by time, not as given")
            << "" << SortOrder::newest << QStringList { "A one", "B two", "C three" };
        QTest::newRow("oldest") << "" << SortOrder::oldest
                                << QStringList { "C three", "B two", "A one" };
        // Longest: B at 9.5 s first, then the 4.0 s tie in the order given, C before A.
        QTest::newRow("longest, ties keep the given order")
            << "" << SortOrder::longest << QStringList { "B two", "C three", "A one" };
        // Shortest: the 4.0 s tie C then A, then B.
        QTest::newRow("shortest, ties keep the given order")
            << "" << SortOrder::shortest << QStringList { "C three", "A one", "B two" };
        QTest::newRow("case-insensitive") << "tWo" << SortOrder::newest << QStringList { "B two" };
        // Only the original text is searched; "polished" appears only in A's improved text.
        QTest::newRow("improved text is not searched")
            << "polished" << SortOrder::newest << QStringList {};
        // The trailing space is part of the search, and every text containing "e" has it at the
        // very end, so nothing matches.
        QTest::newRow("search is not trimmed") << "e " << SortOrder::newest << QStringList {};
    }
    void filterAndSort()
    {
        QFETCH(QString, search);
        QFETCH(SortOrder, order);
        QFETCH(QStringList, expected);
        auto a = historyRecord("A one", 0, 4.0);
        a.improvedText = QStringLiteral("A polished");
        auto b = historyRecord("B two", 10, 9.5);
        auto c = historyRecord("C three", 20, 4.0);
        // Passed as C, A, B, so a sort that simply kept the input order would fail the newest
        // case.
        QCOMPARE(texts(HistoryView::filteredResults({ c, a, b }, search, order)), expected);
    }

    // An accent typed as one character finds the same letter stored as two, in any case.
    void searchComparesComposedForms()
    {
        // The stored text has "e" followed by a combining acute accent, while the search uses the
        // single precomposed capital É; both match once composed.
        const auto r = historyRecord(QStringLiteral("Cafe\u0301 au lait"));
        QVERIFY(HistoryView::matchesSearch(r, QStringLiteral("CAF\u00c9")));
        // The accent is not dropped, so a search with a plain "e" before the space does not match.
        QVERIFY(!HistoryView::matchesSearch(r, QStringLiteral("cafe au")));
    }

    // Which empty state shows, and whether the clear button does, from the whole history, the
    // search and whether the stored history is still being read (an empty list then says
    // nothing about it).
    void emptyStates_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("hasHistory");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("clearButton");
        const QString record = "Press Ctrl+Shift+Space to record your first transcription";
        const QString tryAgain = "Try a different search term";
        QTest::newRow("no history, no search") << false << false << ""
                                               << "No Transcriptions Yet"
                                               << "clock" << record << false;
        // With nothing stored, a search shows "No Results" rather than the first-run state.
        QTest::newRow("no history, search") << false << false << "x"
                                            << "No Results"
                                            << "magnifyingglass" << tryAgain << false;
        // The clear-history button follows whether any history exists, not what the search shows.
        QTest::newRow("history, no match") << false << true << "zebra"
                                           << "No Results"
                                           << "magnifyingglass" << tryAgain << true;
        QTest::newRow("history, match") << false << true << "hello"
                                        << ""
                                        << ""
                                        << "" << true;
        // While loading with nothing yet, the hourglass state replaces "No Transcriptions Yet".
        QTest::newRow("loading") << true << false << ""
                                 << "Loading History..."
                                 << "hourglass"
                                 << "Your transcriptions appear in a moment" << false;
        // A search takes precedence over the loading state.
        QTest::newRow("loading, search") << true << false << "x"
                                         << "No Results"
                                         << "magnifyingglass" << tryAgain << false;
        // Records that arrive during loading are listed as they would be afterwards.
        QTest::newRow("loading, dictated meanwhile") << true << true << ""
                                                     << ""
                                                     << ""
                                                     << "" << true;
    }
    void emptyStates()
    {
        QFETCH(bool, loading);
        QFETCH(bool, hasHistory);
        QFETCH(QString, search);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(QString, message);
        QFETCH(bool, clearButton);
        HistoryRig rig;
        rig.fixture.dictation.setHistoryLoading(loading);
        if (hasHistory)
            rig.fixture.dictation.setTranscriptionHistory({ historyRecord("Hello world") });
        HistoryView view(rig.services());
        view.resize(700, 500);
        view.show();
        view.setSearchText(search);
        QCOMPARE(view.clearHistoryButton()->isVisible(), clearButton);
        // showsEmptyState holds exactly when a title is expected.
        QCOMPARE(view.showsEmptyState(), !title.isEmpty());
        QCOMPARE(view.clearSearchButton()->isVisible(), !search.isEmpty());
        if (title.isEmpty()) {
            QCOMPARE(shownTexts(view), QStringList { "Hello world" });
            return;
        }
        QCOMPARE(view.emptyTitle()->text(), title);
        QCOMPARE(view.emptySymbol()->symbolName(), symbol);
        QCOMPARE(view.emptyMessage()->text(), message);
        // The load ends with nothing stored: the page says so.
        if (!loading || !search.isEmpty()) return;
        rig.fixture.dictation.setHistoryLoading(false);
        QCOMPARE(view.emptyTitle()->text(), QStringLiteral("No Transcriptions Yet"));
        QCOMPARE(view.emptyMessage()->text(),
            QStringLiteral("Press Ctrl+Shift+Space to record your first transcription"));
    }

    // Typing filters at once; the field's clear button empties it and hides itself.
    void searchFieldAndSortPicker()
    {
        HistoryRig rig;
        rig.fixture.dictation.setTranscriptionHistory(
            { historyRecord("Hello world", 0, 3), historyRecord("Goodbye", 5, 8) });
        HistoryView view(rig.services());
        view.show();
        // Typing into the field, rather than calling setSearchText, shows that each keystroke
        // filters; "HELLO" matches regardless of case.
        QTest::keyClicks(view.searchField(), "HELLO");
        QCOMPARE(shownTexts(view), QStringList { "Hello world" });
        QVERIFY(view.clearSearchButton()->isVisible());
        QTest::mouseClick(view.clearSearchButton(), Qt::LeftButton);
        QCOMPARE(view.searchText(), QString());
        QVERIFY(!view.clearSearchButton()->isVisible());

        // Four orders in the picker; index 2 is Longest First.
        QCOMPARE(view.sortPicker()->count(), 4);
        QCOMPARE(view.sortPicker()->itemText(2), QStringLiteral("Longest First"));
        view.sortPicker()->setCurrentIndex(2);
        QCOMPARE(view.sortOrder(), SortOrder::longest);
        // Goodbye lasts 8 s and Hello world 3 s.
        QCOMPARE(shownTexts(view), (QStringList { "Goodbye", "Hello world" }));
        view.sortPicker()->setCurrentIndex(0);
        // Back at index 0, Newest First: Hello world was given offset 0 and Goodbye 5, so Hello
        // world comes first.
        QCOMPARE(shownTexts(view), (QStringList { "Hello world", "Goodbye" }));
    }

    // A row's Delete asks the dictation to delete that record (it applies that to the history
    // that is kept), with no question; the recording stays on disk and the selection is left
    // alone.
    void deleteRemovesRecordKeepsRecording()
    {
        HistoryRig rig;
        QVERIFY(QDir().mkpath(rig.recordings));
        // An existing recording, so the test can show that deleting the record leaves it on disk.
        const QString wav = rig.recordings + "/a.wav";
        QFile file(wav);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        auto a = historyRecord("first", 0);
        a.audioFileURL = QUrl::fromLocalFile(wav);
        auto b = historyRecord("second", 5);
        rig.fixture.dictation.setTranscriptionHistory({ a, b });
        HistoryView view(rig.services());
        view.show();
        // b is selected before a is deleted, to show that the deletion does not move the
        // selection.
        view.select(b.id);

        view.row(a.id)->setSelected(true); // shows its action bar
        QTest::mouseClick(view.row(a.id)->actionButton("deleteButton"), Qt::LeftButton);
        QCOMPARE(shownTexts(view), QStringList { "second" });
        // Exactly one delete request, for a alone, with no question asked in between.
        QCOMPARE(rig.fixture.dictation.deleted, QList<QUuid> { a.id });
        QVERIFY(QFile::exists(wav));
        QCOMPARE(view.selectedId(), std::optional<QUuid>(b.id));
        QVERIFY(view.row(b.id)->isSelected());
    }

    // Clearing asks the dictation to clear the history, keeps the search and the recordings.
    void clearWithSearchActive()
    {
        HistoryRig rig;
        rig.fixture.dictation.setTranscriptionHistory(
            { historyRecord("alpha"), historyRecord("beta") });
        HistoryView view(rig.services());
        view.show();
        view.setSearchText("alp");
        QTest::mouseClick(view.clearHistoryButton(), Qt::LeftButton);
        QCOMPARE(rig.fixture.dictation.clearHistoryCalls, 1);
        QVERIFY(rig.fixture.dictation.transcriptionHistory().isEmpty());
        QVERIFY(view.showsEmptyState());
        // "No Results" rather than the first-run state, because the search text is still set.
        QCOMPARE(view.emptyTitle()->text(), QStringLiteral("No Results"));
        QCOMPARE(view.searchText(), QStringLiteral("alp"));
        // With the history gone, the clear button hides.
        QVERIFY(!view.clearHistoryButton()->isVisible());
    }

    // A dictation finished while the page is open is listed at once, at the top of Newest
    // First, in its place otherwise, and only when it matches the search.
    void newDictationAppears()
    {
        HistoryRig rig;
        auto& dictation = rig.fixture.dictation;
        dictation.setTranscriptionHistory({ historyRecord("older", 10, 6.0) });
        HistoryView view(rig.services());
        view.show();
        // Copies the fake's history and prepends a newer record, as a finished dictation would.
        auto list = dictation.transcriptionHistory();
        list.prepend(historyRecord("newest one", 0, 2.0));
        dictation.setTranscriptionHistory(list);
        QCOMPARE(shownTexts(view), (QStringList { "newest one", "older" }));
        view.setSortOrder(SortOrder::longest);
        // Longest: older at 6.0 s before newest one at 2.0 s.
        QCOMPARE(shownTexts(view), (QStringList { "older", "newest one" }));
        view.setSearchText("older");
        // At 9.0 s this would lead Longest First, but it does not match "older", so it is not
        // listed.
        list.prepend(historyRecord("unmatched", 0, 9.0));
        dictation.setTranscriptionHistory(list);
        QCOMPARE(shownTexts(view), QStringList { "older" });
    }

    // A long history fills in after the first screen; a change while it fills (a new
    // dictation, a sort) still ends with every row once, in order.
    void longHistoryFillsInOrder()
    {
        HistoryRig rig;
        QList<TranscriptionResult> list;
        // Durations of 40 - i, so record 0 is the longest and record 39 the shortest at 1 s.
        for (int i = 0; i < 40; ++i)
            list.append(historyRecord(QStringLiteral("record %1").arg(i), i, 40 - i));
        rig.fixture.dictation.setTranscriptionHistory(list);
        HistoryView view(rig.services());
        view.show();
        // Right after show only part of the list is built; the rest follows in later batches.
        QVERIFY(view.rows().size() < 40);
        // Lets pending work run, so the changes below land while the list is still filling.
        QCoreApplication::processEvents();
        list.prepend(historyRecord("fresh", 0, 0.5));
        rig.fixture.dictation.setTranscriptionHistory(list);
        view.setSortOrder(SortOrder::shortest);
        // Polls until all 41 rows exist, the prepended one included.
        QTRY_COMPARE(view.rows().size(), 41);
        // The shown order must equal the static filter applied to the same list and order, so no
        // row is doubled or out of place.
        QCOMPARE(
            texts(HistoryView::filteredResults(list, {}, SortOrder::shortest)), shownTexts(view));
        // fresh, at 0.5 s, is shorter than the shortest earlier record at 1 s.
        QCOMPARE(shownTexts(view).first(), QStringLiteral("fresh"));
        int visible = 0;
        // Counts the visible row widgets among all children, so a stray row left visible from
        // before the sort would raise the count above 41.
        for (auto* row : view.findChildren<HistoryRowView*>())
            visible += row->isVisible() ? 1 : 0;
        QCOMPARE(visible, 41);
    }

    // A row keeps its view mode while a search hides and brings it back; a selected record
    // that is filtered out shows selected again when it returns.
    void rowStateSurvivesSearch()
    {
        HistoryRig rig;
        auto a = historyRecord("apple pie");
        a.improvedText = QStringLiteral("Apple pie.");
        rig.fixture.dictation.setTranscriptionHistory({ a, historyRecord("banana") });
        HistoryView view(rig.services());
        view.show();
        view.select(a.id);
        // Moves a away from the default improved mode, so that keeping the mode is visible.
        view.row(a.id)->setViewMode(TranscriptionViewMode::original);
        view.setSearchText("banana");
        QCOMPARE(shownTexts(view), QStringList { "banana" });
        view.setSearchText("");
        QVERIFY(view.row(a.id)->isSelected());
        QCOMPARE(view.row(a.id)->viewMode(), TranscriptionViewMode::original);
    }

    // Clicking a row, or the text inside it, selects that row alone. Transcripts show as
    // typed, markup included.
    void clickSelectsAndTextIsPlain()
    {
        HistoryRig rig;
        // Markup and an ampersand that rich text would render or swallow.
        auto a = historyRecord("<b>not bold</b> & more");
        auto b = historyRecord("second", 3);
        rig.fixture.dictation.setTranscriptionHistory({ a, b });
        HistoryView view(rig.services());
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Clicked near the row's top-left corner, away from the text.
        QTest::mouseClick(view.row(b.id), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(view.selectedId(), std::optional<QUuid>(b.id));
        QVERIFY(view.row(b.id)->isSelected());
        // A click on the text label also selects its row, and the selection leaves b.
        QTest::mouseClick(view.row(a.id)->textLabel(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(view.selectedId(), std::optional<QUuid>(a.id));
        QVERIFY(!view.row(b.id)->isSelected());
        // With plain-text format the label shows the tags literally.
        QCOMPARE(view.row(a.id)->textLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(view.row(a.id)->textLabel()->text(), a.text);
    }

    // Showing the page, searching, sorting and selecting write nothing.
    void browsingWritesNothing()
    {
        HistoryRig rig;
        auto a = historyRecord("one");
        rig.fixture.dictation.setTranscriptionHistory({ a, historyRecord("two", 3) });
        // A snapshot of the stored state, taken before the page exists.
        const auto before = rig.fixture.storeSnapshot();
        HistoryView view(rig.services());
        view.show();
        view.setSearchText("o");
        view.setSortOrder(SortOrder::oldest);
        view.select(a.id);
        QCOMPARE(rig.fixture.storeSnapshot(), before);
    }

    // The row: badge, text per mode, the copy button's text and help.
    void rowViewModes_data()
    {
        QTest::addColumn<std::optional<QString>>("improved");
        QTest::addColumn<bool>("withWords");
        QTest::addColumn<TranscriptionViewMode>("mode");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("copyHelp");
        QTest::addColumn<bool>("segmented");
        using M = TranscriptionViewMode;
        // none has no improved text, other differs from the raw text, and same equals it.
        const auto none = std::optional<QString>();
        const auto other = std::optional<QString>("Improved.");
        const auto same = std::optional<QString>("raw text");
        // Without improved text, improved mode shows the raw text but keeps the improved-copy
        // help.
        QTest::newRow("no improved text, improved mode")
            << none << false << M::improved << false << "raw text"
            << "Copy AI improved text" << false;
        QTest::newRow("improved text, improved mode")
            << other << false << M::improved << true << "Improved."
            << "Copy AI improved text" << false;
        QTest::newRow("improved text, raw mode")
            << other << false << M::original << true << "raw text"
            << "Copy to clipboard" << false;
        // An improved text equal to the raw text shows no badge.
        QTest::newRow("equal improved text: no badge")
            << same << false << M::improved << false << "raw text"
            << "Copy AI improved text" << false;
        // Segmented mode with an empty word list shows the raw text in the label and builds no
        // segmented view.
        QTest::newRow("segmented without words: raw text")
            << other << false << M::segmented << true << "raw text"
            << "Copy to clipboard" << false;
        QTest::newRow("segmented with words") << other << true << M::segmented << true << "raw text"
                                              << "Copy to clipboard" << true;
    }
    void rowViewModes()
    {
        QFETCH(std::optional<QString>, improved);
        QFETCH(bool, withWords);
        QFETCH(TranscriptionViewMode, mode);
        QFETCH(bool, badge);
        QFETCH(QString, shown);
        QFETCH(QString, copyHelp);
        QFETCH(bool, segmented);
        HistoryRig rig;
        auto r = historyRecord("raw text");
        r.improvedText = improved;
        // The list is always present and stays empty unless withWords adds one word, so only the
        // word count separates the last two rows.
        r.wordTimestamps = QList<WordTimestamp>();
        if (withWords) r.wordTimestamps->append({ "raw", 0, 0.4, {} });
        HistoryRowView row(r, rig.services());
        row.resize(600, 200);
        row.show();
        // New rows open in improved mode.
        QCOMPARE(row.viewMode(), TranscriptionViewMode::improved);
        // Selecting shows the mode buttons that the click needs.
        row.setSelected(true);
        QTest::mouseClick(row.viewModeButton(mode), Qt::LeftButton);
        QCOMPARE(row.viewMode(), mode);
        QCOMPARE(row.showsImprovedBadge(), badge);
        QCOMPARE(row.segmentedView() != nullptr, segmented);
        // In segmented view the text lives in the segmented widget, so the label is not checked.
        if (!segmented) QCOMPARE(row.textLabel()->text(), shown);
        QCOMPARE(row.actionButton("copyButton")->toolTip(), copyHelp);
        QTest::mouseClick(row.actionButton("copyButton"), Qt::LeftButton);
        // The copy is the improved text only in improved mode with improved text present, and the
        // raw text otherwise; for the equal row both are "raw text".
        QCOMPARE(rig.fixture.clipboard.history,
            QStringList { mode == TranscriptionViewMode::improved && improved
                    ? *improved
                    : QStringLiteral("raw text") });
    }

    // Selection adds the mode buttons, playback and figures; hovering shows the actions.
    void selectionAndHover()
    {
        HistoryRig rig;
        HistoryRowView row(historyRecord("text", 0, 12.25), rig.services());
        row.resize(600, 200);
        row.show();
        // The info line holds the relative date, the duration with one decimal (12.25 s shows as
        // "12.2s") and the model.
        QCOMPARE(
            row.infoTexts(), (QStringList { "Today, 9:30 AM", "12.2s", "Base (Multilingual)" }));
        // An unselected row builds no selector, waveform or stats strip, so these accessors return
        // null.
        QVERIFY(!row.viewModeSelector() && !row.waveform() && !row.statsStripWidget());
        QVERIFY(!row.actionBar() || !row.actionBar()->isVisible());
        // Enter and leave events are sent directly, without moving the pointer.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&row, &enter);
        QVERIFY(row.actionBar()->isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
        QVERIFY(!row.actionBar()->isVisible());
        row.setSelected(true);
        QVERIFY(row.viewModeSelector() && row.waveform() && row.statsStripWidget());
        // Once selected, the action bar shows without hover.
        QVERIFY(row.actionBar()->isVisible());
        // Without a recording the play button is off and says why.
        QVERIFY(!row.waveform()->playButton()->isEnabled());
        QCOMPARE(
            row.waveform()->playButton()->toolTip(), QStringLiteral("No audio file available"));
        row.setSelected(false);
        // Deselecting removes the three widgets again.
        QVERIFY(!row.viewModeSelector() && !row.waveform() && !row.statsStripWidget());
    }

    void statsStrip_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<std::optional<QString>>("language");
        QTest::addColumn<std::optional<double>>("confidence");
        QTest::addColumn<QStringList>("values");
        // Zero duration gives "0.00x", with no language or confidence entries.
        QTest::newRow("zero duration") << 0.0 << std::optional<QString>() << std::optional<double>()
                                       << QStringList { "1.27s", "0.00x" };
        // 1.27 / 4.1 ≈ 0.31; the language is upper-cased and 0.873 shows as 87%.
        QTest::newRow("all figures")
            << 4.1 << std::optional<QString>("en") << std::optional<double>(0.873)
            << QStringList { "1.27s", "0.31x", "EN", "87%" };
    }
    void statsStrip()
    {
        QFETCH(double, duration);
        QFETCH(std::optional<QString>, language);
        QFETCH(std::optional<double>, confidence);
        QFETCH(QStringList, values);
        auto r = historyRecord("x", 0, duration);
        r.language = language;
        r.confidence = confidence;
        QStringList shown;
        // Only the second part of each entry, the shown value, is compared.
        for (const auto& entry : HistoryRowView::statsStrip(r))
            shown << entry.second;
        QCOMPARE(shown, values);
    }

    // A row's date said "Today, 11:36 PM" until the page was built again: after midnight
    // the shown rows say "Yesterday" and are painted again.
    void datesFollowTheDay()
    {
        HistoryRig rig;
        // The clock is a minute before midnight and the record is 23 minutes earlier on the same
        // day.
        rig.fixture.clock.setNow(QDateTime(QDate(2026, 3, 14), QTime(23, 59)));
        auto record = historyRecord("late note");
        record.timestamp
            = TranscriptionResult::referenceSeconds(QDateTime(QDate(2026, 3, 14), QTime(23, 36)));
        rig.fixture.dictation.setTranscriptionHistory({ record });
        HistoryView view(rig.services());
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* row = view.row(record.id);
        QCOMPARE(row->infoTexts().first(), QString("Today, 11:36 PM"));
        int paints = 0;
        // Counts the info row's paints only.
        PaintCounter counter(row->findChild<QWidget*>("infoRow"), paints);
        // Waits out the first paints after showing, then restarts the count, so only repaints
        // after the day changes are counted.
        QTest::qWait(50);
        paints = 0;

        // Moving the clock one minute crosses midnight; the test rebuilds nothing.
        rig.fixture.clock.advance(std::chrono::seconds(60));
        QCOMPARE(row->infoTexts().first(), QString("Yesterday, 11:36 PM"));
        // Polls, because the repaint may arrive after the text has changed.
        QTRY_VERIFY(paints > 0);
    }

    // The three-line limit showed the top of a fourth line; the last line now ends in an
    // ellipsis when the text goes on, and the row is exactly as tall as its lines.
    void rowTextEndsInAnEllipsisAfterThreeLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        const QString sentence = "The quarterly report goes to the whole team before Friday. ";
        // Eight sentences run past three lines at both widths.
        QTest::newRow("long") << sentence.repeated(8) << 3 << true;
        QTest::newRow("short") << "Ship it." << 1 << false;
        // Two explicit lines stay two lines, with no ellipsis.
        QTest::newRow("exactly two lines of its own") << "first\nsecond" << 2 << false;
        // Four explicit lines are cut to three, and the third ends in an ellipsis.
        QTest::newRow("line breaks beyond three") << "one\ntwo\nthree\nfour" << 3 << true;
    }
    void rowTextEndsInAnEllipsisAfterThreeLines()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(bool, elided);
        HistoryRig rig;
        HistoryRowView row(historyRecord(text), rig.services());
        // The same row is resized, so the clamping must follow a change of width.
        for (const int width : { 520, 340 }) {
            row.resize(width, 200);
            row.show();
            QVERIFY(QTest::qWaitForWindowExposed(&row));
            auto* label = row.textLabel();
            const QStringList shown = label->text().split(u'\n');
            QCOMPARE(shown.size(), lines);
            // U+2026 is the single ellipsis character.
            QCOMPARE(shown.last().endsWith(QChar(0x2026)), elided);
            const QFontMetrics metrics(label->font());
            for (const QString& line : shown)
                QVERIFY2(metrics.horizontalAdvance(line) <= label->width(), qPrintable(line));
            // The height is at least lines × line spacing and less than one line more, so no part
            // of a fourth line shows.
            QVERIFY(label->height() < (lines + 1) * metrics.lineSpacing());
            QVERIFY(label->height() >= lines * metrics.lineSpacing());
        }
        // Selected, the whole text shows; the copy is the whole text either way.
        row.setSelected(true);
        QCOMPARE(row.textLabel()->text(), text);
    }

    // Building the page cut each row's text a fixed number of times, however long the list:
    // the layout no longer measures every row's text again for each batch of new rows.
    void buildCostGrowsWithTheRows()
    {
        // Builds a page of count rows and returns how many ClampedText layouts were made
        // meanwhile, or -1 if the window never showed or the rows did not all arrive within 60 s.
        const auto build = [](int count) {
            HistoryRig rig;
            QList<TranscriptionResult> list;
            for (int i = 0; i < count; ++i)
                list.append(historyRecord(
                    QStringLiteral("Dictation %1 about the plans for the next quarter and the "
                                   "budget, with enough words to wrap onto a second line.")
                        .arg(i),
                    i));
            rig.fixture.dictation.setTranscriptionHistory(list);
            // ClampedText keeps a running count for the whole process, so the difference across
            // the build is taken.
            const int before = ClampedText::layoutsMade();
            HistoryView view(rig.services());
            view.resize(800, 600);
            view.show();
            if (!QTest::qWaitForWindowExposed(&view)) return -1;
            if (!QTest::qWaitFor([&] { return view.rows().size() == count; }, 60000)) return -1;
            // A short wait lets layouts triggered by the last batch run before counting.
            QTest::qWait(20);
            return ClampedText::layoutsMade() - before;
        };
        const int hundred = build(100);
        const int thousand = build(1000);
        qInfo("text layouts: %d for 100 rows, %d for 1000 rows", hundred, thousand);
        // At most three layouts per row, which is 300 for 100 rows, and more than none, which
        // shows the counter counts.
        QVERIFY(hundred > 0 && hundred <= 3 * 100);
        QVERIFY(thousand <= 3 * 1000);
    }

    void formattedDates()
    {
        const QDateTime now(QDate(2026, 3, 14), QTime(18, 0));
        // Same day: "Today" and the time.
        QCOMPARE(HistoryRowView::formattedDate(QDateTime(QDate(2026, 3, 14), QTime(15, 5)), now),
            QStringLiteral("Today, 3:05 PM"));
        // Previous day: "Yesterday".
        QCOMPARE(HistoryRowView::formattedDate(QDateTime(QDate(2026, 3, 13), QTime(9, 1)), now),
            QStringLiteral("Yesterday, 9:01 AM"));
        // Anything older gets the full date with its year.
        QCOMPARE(HistoryRowView::formattedDate(QDateTime(QDate(2025, 3, 5), QTime(14, 7)), now),
            QStringLiteral("Mar 5, 2025, 2:07 PM"));
    }

    void segments_data()
    {
        QTest::addColumn<QList<WordTimestamp>>("words");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QList<WordTimestamp>() << QStringList();
        // "world" ends at 1.0 s and "again" starts at 2.0 s; a gap of 1.0 s is over half a second,
        // so a new segment begins, stamped 00:02.
        QTest::newRow("pause over half a second splits") << QList<WordTimestamp> {
            { "Hello", 0, 0.5, {} }, { "world", 0.5, 1.0, {} }, { "again", 2.0, 2.5, {} }
        } << QStringList { "00:00 Hello world", "00:02 again" };
        // A gap of 1.5 - 1.0 = 0.5 s is not over half a second, so the words stay in one segment.
        QTest::newRow("exactly half a second does not") << QList<WordTimestamp> {
            { "Hello", 0, 0.5, {} }, { "world", 0.5, 1.0, {} }, { "again", 1.5, 2.0, {} }
        } << QStringList { "00:00 Hello world again" };
        // The second word starts before the first ends, a negative gap; 3725 s is 62 min 5 s,
        // printed as 62:05 rather than wrapped into hours.
        QTest::newRow("overlap never splits; minutes not wrapped") << QList<WordTimestamp> {
            { "late", 3725.0, 3726.0, {} }, { "word", 3725.5, 3726.2, {} }
        } << QStringList { "62:05 late word" };
        // The blank word makes no segment; "next" starts one at 75.9 s, shown as 01:15 because the
        // seconds are cut, not rounded.
        QTest::newRow("blank segment dropped, start of the next kept")
            << QList<WordTimestamp> { { " ", 0, 0.1, {} }, { "next", 75.9, 76.0, {} } }
            << QStringList { "01:15 next" };
    }
    void segments()
    {
        QFETCH(QList<WordTimestamp>, words);
        QFETCH(QStringList, expected);
        QStringList shown;
        // Each segment is printed as its start time and its text, the same form as the expected
        // strings.
        for (const auto& segment : SegmentedTextView::segments(words))
            shown << SegmentedTextView::formatTime(segment.start) + " " + segment.text;
        QCOMPARE(shown, expected);
    }

    void waveformBars()
    {
        // A width of 2 fits no bar.
        QVERIFY(WaveformPreview::bars(2, 32, 5).isEmpty());
        // A step of 3 px: 300 / 3 = 100 bars, the last at 99 × 3 = 297 and 2 px wide.
        const auto bars = WaveformPreview::bars(300, 32, 5);
        QCOMPARE(bars.size(), 100);
        QCOMPARE(bars.last().x(), 297.0);
        QCOMPARE(bars.last().width(), 2.0);
        const auto first = WaveformPreview::bars(3, 100, 0).first();
        QVERIFY(qFuzzyCompare(first.height(), 16.0)); // a = 0.2 of 0.8 × h
        QVERIFY(qFuzzyCompare(first.y(), 42.0)); // centred
        // A bar counts as played when its index over the count is below the progress: 50 / 100 =
        // 0.5 is below 0.505 but not below 0.5, while 49 / 100 = 0.49 is.
        QVERIFY(WaveformPreview::isPlayed(50, 100, true, 0.505));
        QVERIFY(!WaveformPreview::isPlayed(50, 100, true, 0.5));
        QVERIFY(WaveformPreview::isPlayed(49, 100, true, 0.5));
        // With the third argument false no bar is played, whatever the progress.
        QVERIFY(!WaveformPreview::isPlayed(0, 100, false, 0.9));
        // Seconds are cut, not rounded: 65.4 s shows as 1:05, and 3725 s as 62:05 with the minutes
        // not wrapped.
        QCOMPARE(WaveformPreview::formatTime(65.4), QStringLiteral("1:05"));
        QCOMPARE(WaveformPreview::formatTime(3725), QStringLiteral("62:05"));
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestHistoryView)
#include "tst_historyview.moc"
