/*
 * Unit checks for the kit's row widgets that show only what their constructors are given: model
 * selection rows built from catalogue labels, permission rows, feature rows and option rows. One
 * helper builds a model row from a variant's display name and its size, speed and accuracy labels,
 * and another counts the buttons a row would show. Each slot builds its rows and then reads their
 * labels, colours, checkmarks and callbacks through the rows' accessors. Selection is driven by
 * calling setSelected, and clicks go through QTest mouse events.
 */
#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

#include "models/ModelCatalogue.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/FeatureRow.h"
#include "ui/kit/ModelSelectionRow.h"
#include "ui/kit/OptionRow.h"
#include "ui/kit/PermissionRow.h"
#include "ui/kit/Pill.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

namespace {

// Returns a new row with no parent, and the caller owns it; the tests wrap it in std::unique_ptr.
// The three catalogue labels become the row's details, and onSelect defaults to an empty function.
ModelSelectionRow* modelRow(
    WhisperModelVariant v, bool selected, bool recommended, std::function<void()> onSelect = {})
{
    auto* row = new ModelSelectionRow(displayName(v),
        { modelSizeLabel(v), modelSpeedLabel(v), modelAccuracyLabel(v) }, selected, recommended,
        std::move(onSelect));
    // expandedTo keeps the larger value in each dimension, so a hint narrower than 420 pixels is
    // widened and the hint's height is kept.
    row->resize(row->sizeHint().expandedTo(QSize(420, 0)));
    return row;
}

// Every visible button inside a widget, the widget included.
int visibleButtons(QWidget* widget)
{
    int count = 0;
    // isVisibleTo asks whether each button would show when the widget does, so the count also
    // works on rows that are never shown.
    for (auto* button : widget->findChildren<QAbstractButton*>())
        count += button->isVisibleTo(widget) ? 1 : 0;
    return count;
}

} // namespace

// The rows that take everything they show as arguments: option rows, and the first-run
// window's feature, permission and model rows.
class TestSettingRows : public QObject
{
    Q_OBJECT
private slots:
    void modelRowShowsTheCatalogueLine()
    {
        std::unique_ptr<ModelSelectionRow> row(
            modelRow(WhisperModelVariant::largev3Turbo, false, true));
        // The "(Recommended)" suffix comes from displayName, while the separate badge comes from
        // the recommended argument.
        QCOMPARE(row->nameLabel()->text(), QString("Large v3 Turbo (Recommended)"));
        QVERIFY(row->recommendedBadge());
        QCOMPARE(row->recommendedBadge()->text(), QString("Recommended"));
        // detailTexts puts a bullet between each pair of the size, speed and accuracy labels, so
        // three labels yield five entries.
        QCOMPARE(
            row->detailTexts(), (QStringList { "~800 MB", "\u2022", "Fast", "\u2022", "Best" }));
        std::unique_ptr<ModelSelectionRow> tiny(modelRow(WhisperModelVariant::tiny, false, false));
        QCOMPARE(tiny->detailTexts(),
            (QStringList { "~40 MB", "\u2022", "Ultra Fast", "\u2022", "Basic" }));
    }

    // The badge is the caller's word, not the catalogue's or the display name's.
    void modelRowBadgeFollowsTheCaller()
    {
        std::unique_ptr<ModelSelectionRow> row(
            modelRow(WhisperModelVariant::largev3Turbo, false, false));
        QVERIFY(!row->recommendedBadge());
        QVERIFY(row->nameLabel()->text().endsWith("(Recommended)"));
        std::unique_ptr<ModelSelectionRow> small(modelRow(WhisperModelVariant::small, false, true));
        QVERIFY(small->recommendedBadge());
    }

    // Selecting changes only the colours and the checkmark: the outline keeps its width.
    void modelRowSelection()
    {
        std::unique_ptr<ModelSelectionRow> row(modelRow(WhisperModelVariant::base, false, false));
        // The hint taken before selecting is the reference for the last check, which shows that
        // selection leaves the row's height unchanged.
        const QSize size = row->sizeHint();
        // Unselected, the row has no outline colour, yet the width is already 2; that fixed width
        // is what keeps the height the same.
        QCOMPARE(row->outline(), std::nullopt);
        QCOMPARE(row->outlineWidth(), 2.0);
        QVERIFY(!row->checkmark()->isVisibleTo(row.get()));
        row->setSelected(true);
        QCOMPARE(row->outline(), NamedColor::blue);
        QCOMPARE(row->outlineWidth(), 2.0);
        QVERIFY(row->checkmark()->isVisibleTo(row.get()));
        QCOMPARE(row->checkmark()->color(), NamedColor::blue);
        QCOMPARE(row->sizeHint().height(), size.height());
    }

    // A click on the name, the details or the empty middle is one selection.
    void modelRowClickAnywhereSelectsOnce()
    {
        int selections = 0;
        std::unique_ptr<ModelSelectionRow> row(
            modelRow(WhisperModelVariant::base, false, false, [&] { ++selections; }));
        // The row is shown before clicking. The first click lands on the centre of the name label,
        // mapped into row coordinates, and the second lands mid-width, 10 pixels from the top.
        // Each click must raise the counter by exactly one.
        row->show();
        QTest::mouseClick(row.get(), Qt::LeftButton, {},
            row->nameLabel()->mapTo(row.get(), row->nameLabel()->rect().center()));
        QCOMPARE(selections, 1);
        QTest::mouseClick(row.get(), Qt::LeftButton, {}, QPoint(row->width() / 2, 10));
        QCOMPARE(selections, 2);
    }

    void permissionRow()
    {
        int requests = 0;
        PermissionRow missing(QStringLiteral("mic"), QStringLiteral("Microphone"),
            QStringLiteral("To hear what you say"), false, [&] { ++requests; });
        QCOMPARE(missing.iconLabel()->color(), NamedColor::orange);
        QVERIFY(!missing.checkmark()->isVisibleTo(&missing));
        QCOMPARE(missing.grantButton()->text(), QString("Grant"));
        // Clicking Grant calls the request callback exactly once.
        QTest::mouseClick(missing.grantButton(), Qt::LeftButton);
        QCOMPARE(requests, 1);

        PermissionRow granted(QStringLiteral("mic"), QStringLiteral("Microphone"),
            QStringLiteral("To hear what you say"), true, [&] { ++requests; });
        QCOMPARE(granted.iconLabel()->color(), NamedColor::teal);
        QVERIFY(granted.checkmark()->isVisibleTo(&granted));
        QCOMPARE(granted.checkmark()->color(), NamedColor::teal);
        // A granted row shows no button at all, Grant included.
        QCOMPARE(visibleButtons(&granted), 0);
    }

    void featureRow()
    {
        FeatureRow row(QStringLiteral("waveform"), QStringLiteral("Dictate anywhere"),
            QStringLiteral("Press the shortcut and speak"));
        QCOMPARE(row.iconLabel()->color(), NamedColor::blue);
        QCOMPARE(row.titleLabel()->text(), QString("Dictate anywhere"));
        QCOMPARE(row.descriptionLabel()->color(), NamedColor::secondary);
        // The feature row only shows text and an icon: it has no visible buttons.
        QCOMPARE(visibleButtons(&row), 0);
    }

    void optionRowSelection()
    {
        OptionRow row(QStringLiteral("power"), QStringLiteral("Toggle"),
            QStringLiteral("Press hotkey to start/stop recording"));
        QCOMPARE(row.symbolLabel()->color(), NamedColor::secondary);
        QVERIFY(!row.checkmark()->isVisibleTo(&row));
        row.setSelected(true);
        QCOMPARE(row.symbolLabel()->color(), NamedColor::blue);
        QVERIFY(row.checkmark()->isVisibleTo(&row));
        // Selecting changes the symbol's colour from secondary to blue and shows a checkmark whose
        // symbol name is "checkmark".
        QCOMPARE(row.checkmark()->symbolName(), QString("checkmark"));
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestSettingRows)
#include "tst_settingrows.moc"
