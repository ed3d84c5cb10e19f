/*
 * Widget tests for the editing kit: the trimSpaces helper, a RowListView driven through a fake
 * RowPainter, an EditorSheet subclass that counts its confirmations, and the SearchField clear
 * button. Each slot builds its own widgets on the stack and watches their signals with QSignalSpy,
 * so no state carries from one test to the next. The row tests depend on FakeRows' fixed geometry:
 * with 30-pixel rows, row n spans y from 30n to 30n+29.
 */
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "support/WidgetTestMain.h"
#include "ui/kit/EditorSheet.h"
#include "ui/kit/InputText.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/RowListView.h"
#include "ui/kit/SearchField.h"

namespace {

// Rows 30 high with an edit button and a switch; the switch shows only on the hovered row.
class FakeRows : public RowListView::RowPainter
{
public:
    int rowHeight(int, const QFontMetrics&) const override { return 30; }
    void paintRow(QPainter&, const QRect&, int, bool, const QPalette&) const override { }
    QString rowText(int row) const override { return QStringLiteral("row %1").arg(row); }
    // The edit area is the leftmost 20 pixels of every row, hovered or not. For row 2 of a
    // 300-wide list the click at top-left plus (5, 5) lands at (5, 65), inside it.
    QRect editRect(const QRect& rect, int, bool) const override
    {
        return QRect(rect.left(), rect.top(), 20, rect.height());
    }
    // The switch area is the rightmost 20 pixels and exists only on the hovered row; otherwise an
    // empty QRect is returned, which no point hits. The toggle click on row 4 therefore counts
    // only if the press makes row 4 hovered first, as the edit click does for row 2.
    QRect switchRect(const QRect& rect, int, bool hovered) const override
    {
        return hovered ? QRect(rect.right() - 20, rect.top(), 20, rect.height()) : QRect();
    }
};

class TestSheet : public EditorSheet
{
public:
    TestSheet()
        : EditorSheet(QStringLiteral("Title"), QStringLiteral("Save"), QSize(300, 200))
        , field(new QLineEdit(this))
    {
        // The line edit is a child inside the sheet's form, so Return and Escape are sent to a
        // focused child rather than to the dialog itself.
        form()->addWidget(field);
    }
    using EditorSheet::setValid;
    // Counts the calls to confirm(); the tests expect it to stay 0 while the sheet is invalid or
    // is closed some other way.
    int confirmed = 0;
    QLineEdit* field;

protected:
    // Overridden only to count, so a test can tell whether the sheet reached its confirm step.
    void confirm() override { ++confirmed; }
};

} // namespace

// The kit pieces of the editing pages: trimming, the painted row list, the sheet frame and
// the search bar.
class TestEditingKit : public QObject
{
    Q_OBJECT
private slots:
    void trimSpaces_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces and tabs") << " \t MacBook Pro\t "
                                         << "MacBook Pro";
        // U+00A0 (no-break space) and U+3000 (ideographic space) must be trimmed just like ASCII
        // spaces.
        QTest::newRow("no-break and ideographic spaces") << "\u00a0word\u3000"
                                                         << "word";
        // Line breaks count as content: only the other blanks around them are removed.
        QTest::newRow("line breaks stay") << "\nline\n"
                                          << "\nline\n";
        QTest::newRow("spaces around line breaks") << "  \nline\n  "
                                                   << "\nline\n";
        // A string of blanks alone trims to the empty string, while a lone line break is kept.
        QTest::newRow("only blanks") << " \t \u2003"
                                     << "";
        QTest::newRow("only a line break") << "\n"
                                           << "\n";
    }
    void trimSpaces()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(::trimSpaces(input), expected);
    }

    void rowListHitsAndDelete()
    {
        FakeRows rows;
        RowListView list;
        list.setRowPainter(&rows);
        list.setRowCount(5);
        list.resize(300, 200);
        list.show();
        QSignalSpy edits(&list, &RowListView::editRequested);
        QSignalSpy toggles(&list, &RowListView::toggleRequested);
        QSignalSpy deletes(&list, &RowListView::deleteRequested);
        // The model serves each row's text from the painter's rowText, so row 3 reads "row 3".
        QCOMPARE(list.model()->data(list.model()->index(3, 0)).toString(), QString("row 3"));

        // A press on a row's edit area edits that row, whether or not the pointer moved there.
        QTest::mouseClick(
            list.viewport(), Qt::LeftButton, {}, list.rowRect(2).topLeft() + QPoint(5, 5));
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.at(0).at(0).toInt(), 2);
        QCOMPARE(list.hoveredRow(), 2);
        QTest::mouseClick(
            list.viewport(), Qt::LeftButton, {}, list.rowRect(4).topRight() + QPoint(-5, 5));
        QCOMPARE(toggles.size(), 1);
        QCOMPARE(toggles.at(0).at(0).toInt(), 4);

        // Delete hands over the selected rows in ascending order, whatever the selection order.
        list.selectionModel()->select(list.model()->index(3, 0), QItemSelectionModel::Select);
        list.selectionModel()->select(list.model()->index(1, 0), QItemSelectionModel::Select);
        QTest::keyClick(&list, Qt::Key_Delete);
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.at(0).at(0).value<QList<int>>(), (QList<int> { 1, 3 }));
        // Nothing selected: nothing to delete.
        list.setRowCount(5);
        QTest::keyClick(&list, Qt::Key_Backspace);
        QCOMPARE(deletes.size(), 1);
    }

    void sheetConfirmsOnlyWhileValid()
    {
        TestSheet sheet;
        sheet.show();
        QSignalSpy accepted(&sheet, &QDialog::accepted);
        // A new sheet starts invalid, with its confirm button disabled.
        QVERIFY(!sheet.confirmButton()->isEnabled());
        QTest::keyClick(sheet.field, Qt::Key_Return);
        QCOMPARE(sheet.confirmed, 0);
        // Return while invalid neither confirms nor closes the sheet.
        QVERIFY(sheet.isVisible());

        sheet.setValid(true);
        QVERIFY(sheet.confirmButton()->isEnabled());
        QTest::keyClick(sheet.field, Qt::Key_Return);
        QCOMPARE(sheet.confirmed, 1);
        QCOMPARE(accepted.size(), 1);
        // Once valid, Return confirms exactly once, emits accepted and hides the sheet.
        QVERIFY(!sheet.isVisible());
    }

    void sheetClosesWithoutConfirming_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("close button") << "close";
    }
    void sheetClosesWithoutConfirming()
    {
        QFETCH(QString, how);
        TestSheet sheet;
        // Made valid first, so a missing confirm can only come from the way the sheet is closed,
        // not from its state.
        sheet.setValid(true);
        sheet.show();
        QSignalSpy rejected(&sheet, &QDialog::rejected);
        if (how == "cancel") sheet.cancelButton()->click();
        if (how == "escape") QTest::keyClick(sheet.field, Qt::Key_Escape);
        if (how == "close") sheet.closeButton()->click();
        QCOMPARE(rejected.size(), 1);
        QCOMPARE(sheet.confirmed, 0);
    }

    void searchFieldClearButton()
    {
        SearchField search(QStringLiteral("Search..."));
        search.show();
        QSignalSpy changes(&search, &SearchField::textChanged);
        // The clear button stays hidden while the field is empty and shows once text is typed.
        QVERIFY(!search.clearButton()->isVisible());
        QTest::keyClicks(search.lineEdit(), "kube");
        QVERIFY(search.clearButton()->isVisible());
        search.clearButton()->click();
        QCOMPARE(search.text(), QString());
        QVERIFY(!search.clearButton()->isVisible());
        // Clearing must emit textChanged with the empty string, so listeners see the reset.
        QCOMPARE(changes.last().at(0).toString(), QString());
    }
};

// The project macro builds the main function that runs this test class.
QUILLMAR_WIDGET_TEST_MAIN(TestEditingKit)
#include "tst_editingkit.moc"
