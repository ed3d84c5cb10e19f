/*
 * Measures contrast ratios on pixels grabbed from real pages, sheets and the settings window under
 * a light, a dark and a dark-with-light-placeholder palette. Each helper grabs the whole top-level
 * window, cuts out one widget's rectangle, finds a reference colour (the widget's own fill or what
 * lies around it) with pixels::background and the most distinct ink with pixels::strongest, then
 * compares the two with pixels::contrast. Every slot sets the application palette before it builds
 * its widgets, and cleanup restores the light one after each run. Widgets inside a scroll area are
 * scrolled into view first so their pixels are on screen when grabbed.
 */
#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "desktop/HotkeyService.h"
#include "support/FakeFileRevealer.h"
#include "support/PageFixture.h"
#include "support/RenderedPixels.h"
#include "support/Screenshot.h"
#include "support/SettingsWindowRig.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/Chip.h"
#include "ui/kit/EditorSheet.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/SearchField.h"
#include "ui/kit/ShortcutRecorder.h"
#include "ui/pages/history/ExportOptionsSheet.h"
#include "ui/pages/history/HistoryRowView.h"
#include "ui/pages/history/HistoryServices.h"
#include "ui/pages/history/HistoryView.h"
#include "ui/pages/shortcuts/QuickPhrasesView.h"
#include "ui/pages/sound/SoundSettingsView.h"
#include "ui/pages/vocabulary/DictionaryView.h"
#include "ui/pages/vocabulary/DictionaryWordSheet.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"
#include "ui/windows/SettingsView.h"

namespace {

// Scrolls the scroll area that holds widget until widget shows whole.
void bringIntoView(QWidget* widget)
{
    // Walks up the parents and uses only the nearest QScrollArea; a widget with none is left where
    // it is.
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            // No horizontal margin, 8 px above and below, so an outline just outside the widget is
            // shown too; the short wait lets the scrolled area repaint before a grab.
            scroll->ensureWidgetVisible(widget, 0, 8);
            QTest::qWait(20);
            return;
        }
}

// What the window drew where widget is, grown by margin on every side.
QImage rendered(QWidget* widget, int margin = 0)
{
    // The top-level window is grabbed, not the widget, so the parents' painted backgrounds show
    // through around and under it.
    QWidget* top = widget->window();
    const QImage all = top->grab().toImage();
    // The rectangle is in window coordinates; where the margin reaches past the window's edge,
    // QImage::copy fills those pixels with zero.
    const QRect at(widget->mapTo(top, QPoint()), widget->size());
    return all.copy(at.adjusted(-margin, -margin, margin, margin));
}

// The colour around widget: the most common one in a band just outside it.
QColor behind(QWidget* widget)
{
    // The image is grown by band on each side, so shrinking its rect by band again gives exactly
    // the widget: a 20x20 widget yields a 30x30 image and an inner rect at (5,5) of 20x20, and the
    // colour is taken from the 5 px ring outside it.
    constexpr int band = 5;
    const QImage image = rendered(widget, band);
    return pixels::background(image, {}, image.rect().adjusted(band, band, -band, -band));
}

// The text on a button against the button's own fill, inset from its edges.
double textContrast(QWidget* button, int inset = 4)
{
    const QImage image = rendered(button);
    // The inset keeps the button's border and rounded corners out of both samples: a 100x30 button
    // with inset 4 is measured in the 92x22 rect at (4,4).
    const QRect inside = image.rect().adjusted(inset, inset, -inset, -inset);
    const QColor fill = pixels::background(image, inside);
    return pixels::contrast(fill, pixels::strongest(image, fill, inside));
}

// A chip's count "(7)" against the chip's fill: the ink right of its title.
double countContrast(Chip* chip)
{
    const QImage image = rendered(chip);
    const QColor fill = pixels::background(image, image.rect().adjusted(2, 2, -2, -2));
    // The count is taken to start past the title's advance plus fixed offsets: a title 60 px wide
    // gives titleEnd 74, and in a 120x28 image the count rect is (74,2) sized 44x24.
    const int titleEnd = 12 + chip->fontMetrics().horizontalAdvance(chip->text()) + 2;
    const QRect count(titleEnd, 2, image.width() - titleEnd - 2, image.height() - 4);
    return pixels::contrast(fill, pixels::strongest(image, fill, count));
}

// The strongest line inside area (in widget coordinates) against what is around widget.
double outlineContrast(QWidget* widget, const QRect& area)
{
    // Scrolled first, because both the surrounding colour and the widget's image come from a grab
    // of the window; area is in widget coordinates, matching rendered(widget) with no margin.
    bringIntoView(widget);
    const QColor around = behind(widget);
    return pixels::contrast(around, pixels::strongest(rendered(widget), around, area));
}

// The style's rectangle for the check or radio indicator, in the button's own coordinates, so it
// indexes rendered(button) directly; a button that is not a QRadioButton is treated as a check
// box.
QRect indicator(QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<QRadioButton*>(button);
    return button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
}

// For a field 30 px high this is QRect(0, 2, 2, 26).
QRect border(QWidget* field)
{
    // The field's frame: its outer two pixels on the left edge, away from any text.
    return QRect(0, 2, 2, field->height() - 4);
}

// An empty field's placeholder against the field's own fill, away from its frame. The field
// must not have the focus: the cursor is drawn in the text colour.
double placeholderContrast(QLineEdit* field)
{
    bringIntoView(field);
    // Returns 0 rather than measuring a cursor or typed text, so the caller's ">= 4.5" check fails
    // instead of passing on the wrong ink.
    if (field->hasFocus() || !field->text().isEmpty()) return 0;
    // Inset 3 keeps the field's frame out of the fill and ink samples.
    return textContrast(field, 3);
}

// The strongest part of a widget's drawing against what is around it.
double inkContrast(QWidget* widget)
{
    const QColor around = behind(widget);
    // No area is passed, so the strongest ink is searched over the widget's whole image.
    return pixels::contrast(around, pixels::strongest(rendered(widget), around));
}

void showAndSettle(QWidget* window)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Exposure alone may come before the last paint; the short wait lets it settle before any
    // grab.
    QTest::qWait(20);
}

// Shows the page at the window's default size and opens its "Add Word" sheet.
DictionaryWordSheet* openWordSheet(DictionaryView& vocabulary)
{
    // Returns null on each failure (not exposed, no sheet, sheet of another type); every caller
    // checks it with QVERIFY.
    vocabulary.resize(800, 600);
    vocabulary.show();
    if (!QTest::qWaitForWindowExposed(&vocabulary)) return nullptr;
    vocabulary.addButton()->click();
    auto* sheet = qobject_cast<DictionaryWordSheet*>(vocabulary.sheet());
    if (!sheet) return nullptr;
    sheet->show();
    if (!QTest::qWaitForWindowExposed(sheet)) return nullptr;
    QTest::qWait(20);
    return sheet;
}

} // namespace

// Texts at least 4.5:1 against what they sit on, control outlines at least 3:1 against what is
// around them, in a light and a dark palette: measured on what the real pages, sheets and the
// settings window draw.
class TestContrast : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test row, so a dark palette set by one row does not carry into the next
    // slot.
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void controls_data()
    {
        // Rows "light" and "dark"; other slots reuse them through controls_data.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Unchecked check boxes and radio buttons, the text fields and the slider grooves.
    void controls()
    {
        QFETCH(bool, dark);
        // Set before the fixture and views are built so they are created and painted under this
        // palette.
        QApplication::setPalette(dark ? screenshot::darkPalette() : screenshot::lightPalette());
        PageFixture fixture;

        DictionaryView vocabulary(fixture.dictionary);
        auto* wordSheet = openWordSheet(vocabulary);
        QVERIFY(wordSheet);
        QVERIFY2(
            outlineContrast(wordSheet->correctionToggle(), indicator(wordSheet->correctionToggle()))
                >= 3.0,
            "vocabulary sheet check box");
        QVERIFY2(outlineContrast(wordSheet->wordField(), border(wordSheet->wordField())) >= 3.0,
            "vocabulary word field");
        // Closes the sheet so later grabs are not covered by it.
        wordSheet->reject();

        FakeFileRevealer revealer;
        TranscriptionResult result;
        result.text = QStringLiteral("Hello there");
        ExportOptionsSheet exportSheet(result, fixture.prompter, revealer);
        showAndSettle(&exportSheet);
        // Only the controls one can use: a disabled one may fade.
        QCheckBox* metadata = exportSheet.metadataToggle();
        QVERIFY(metadata->isEnabled());
        // Unchecked before measuring: the outline rule here is for the empty indicator, and the
        // wait lets the change repaint.
        metadata->setChecked(false);
        QTest::qWait(20);
        QVERIFY2(outlineContrast(metadata, indicator(metadata)) >= 3.0, "export sheet check box");
        // Each format choice must be at least its size hint's height, otherwise its label or
        // indicator would be clipped.
        for (auto* radio : exportSheet.findChildren<QRadioButton*>())
            QVERIFY2(radio->height() >= radio->sizeHint().height(), "a format choice is cut");
        // Only enabled, unchecked radios are measured here; the checked one is covered by
        // selectedRadioKeepsItsOutline.
        for (auto* radio : exportSheet.findChildren<QRadioButton*>())
            if (radio->isEnabled() && !radio->isChecked())
                QVERIFY2(outlineContrast(radio, indicator(radio)) >= 3.0,
                    qPrintable("export sheet radio " + radio->text()));

        // Set before the settings view is built; the lines below require the apiKeyInput field to
        // be visible on tab 4.
        fixture.settings.setEnableAITextImprovement(true);
        fixture.settings.setAiProvider(AIProvider::claude);
        SettingsWindowRig rig(fixture);
        SettingsView settings(rig.services());
        settings.tabs()->setCurrentIndex(4);
        showAndSettle(&settings);
        auto* key = settings.findChild<QLineEdit*>("apiKeyInput");
        QVERIFY(key && key->isVisible());
        QVERIFY2(outlineContrast(key, border(key)) >= 3.0, "API key field");
        auto* holder = settings.findChild<QWidget*>("maxRecordingDuration");
        auto* slider = qobject_cast<QSlider*>(holder);
        // The named object may be the slider itself or a widget holding one.
        if (!slider && holder) slider = holder->findChild<QSlider*>();
        QVERIFY(slider && slider->isVisible());
        // At the minimum the handle sits at the left end, so the right half shows only the
        // unfilled groove.
        slider->setValue(slider->minimum());
        QTest::qWait(20);
        // Right of the handle the groove is unfilled.
        const QRect unfilled(slider->width() / 2, 0, slider->width() / 2 - 4, slider->height());
        QVERIFY2(outlineContrast(slider, unfilled) >= 3.0, "unfilled slider groove");
        // Every visible, enabled, unchecked check box in the settings view must pass, each named
        // in its failure message.
        for (auto* box : settings.findChildren<QCheckBox*>())
            if (box->isVisible() && box->isEnabled() && !box->isChecked())
                QVERIFY2(outlineContrast(box, indicator(box)) >= 3.0,
                    qPrintable("settings check box " + box->text()));
    }

    // Same "light" and "dark" rows as controls.
    void selectedRadioKeepsItsOutline_data() { controls_data(); }

    // The selected radio button's ring, apart from its dot: in dark only the dot was left.
    void selectedRadioKeepsItsOutline()
    {
        QFETCH(bool, dark);
        QApplication::setPalette(dark ? screenshot::darkPalette() : screenshot::lightPalette());
        PageFixture fixture;
        FakeFileRevealer revealer;
        TranscriptionResult result;
        result.text = QStringLiteral("Hello there");
        ExportOptionsSheet exportSheet(result, fixture.prompter, revealer);
        showAndSettle(&exportSheet);
        QRadioButton* selected = nullptr;
        for (auto* radio : exportSheet.findChildren<QRadioButton*>())
            if (radio->isChecked()) selected = radio;
        QVERIFY(selected);
        const QColor around = behind(selected);
        const QImage image = rendered(selected);
        const QRectF circle = indicator(selected);
        const QPointF centre = circle.center();
        const double radius = std::min(circle.width(), circle.height()) / 2.0;
        // Starts at 1, the lowest possible ratio, so a ring with no distinct pixel fails the 3.0
        // check.
        double ring = 1;
        for (int y = int(circle.top()); y <= int(circle.bottom()); ++y)
            for (int x = int(circle.left()); x <= int(circle.right()); ++x) {
                // Pixel centres (x + 0.5, y + 0.5) are compared with the circle's centre.
                const double distance = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
                // Only the outer 1.5 px of the circle count, which leaves out the central dot: for
                // a 16 px indicator, radius 8, pixels at distance 6.5 to 8 are measured.
                if (distance >= radius - 1.5 && distance <= radius)
                    ring = std::max(ring, pixels::contrast(image.pixelColor(x, y), around));
            }
        QVERIFY2(ring >= 3.0, qPrintable(QString::number(ring)));
    }

    void placeholdersAndIcons_data()
    {
        // The third row keeps the dark palette but brings a light placeholder colour, as a desktop
        // palette may.
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << screenshot::lightPalette();
        QTest::newRow("dark") << screenshot::darkPalette();
        QTest::newRow("dark, light placeholder") << screenshot::darkPaletteWithLightPlaceholder();
    }

    // The placeholders of the search fields and a sheet's field at least 4.5:1 on their
    // field, the shortcut recorder's clear icon at least 3:1, whatever placeholder colour the
    // desktop's palette brings.
    void placeholdersAndIcons()
    {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        PageFixture fixture;

        QuickPhrasesView shortcuts(fixture.quickPhrases);
        shortcuts.resize(800, 600);
        showAndSettle(&shortcuts);
        // The search loses focus first because placeholderContrast returns 0 for a focused field.
        QLineEdit* shortcutSearch = shortcuts.findChild<SearchField*>()->lineEdit();
        shortcutSearch->clearFocus();
        QVERIFY2(placeholderContrast(shortcutSearch) >= 4.5, "text shortcuts search");

        FakeFileRevealer revealer;
        const QString recordings = fixture.dir.path() + QStringLiteral("/Recordings");
        HistoryView history({ fixture.dictation, fixture.store, fixture.clipboard, fixture.clock,
            fixture.prompter, revealer, recordings });
        history.resize(800, 600);
        showAndSettle(&history);
        history.searchField()->clearFocus();
        QVERIFY2(placeholderContrast(history.searchField()) >= 4.5, "history search");

        DictionaryView vocabulary(fixture.dictionary);
        DictionaryWordSheet* sheet = openWordSheet(vocabulary);
        QVERIFY(sheet);
        // Focus goes to the confirm button so the word field shows its placeholder without a
        // cursor.
        sheet->confirmButton()->setFocus();
        QTest::qWait(20);
        QVERIFY2(placeholderContrast(sheet->wordField()) >= 4.5, "vocabulary sheet field");
        sheet->reject();

        // A combination is stored before the recorder is built; the test then requires the
        // recorder's clear button to be visible.
        fixture.shortcuts.setCombination(
            platform::KeyCombination {
                15, platform::KeyCombination::controlKey | platform::KeyCombination::shiftKey },
            HotkeyService::toggleRecording);
        ShortcutRecorder recorder(fixture.shortcuts, HotkeyService::toggleRecording);
        showAndSettle(&recorder);
        QVERIFY(recorder.clearButton()->isVisible());
        QVERIFY2(inkContrast(recorder.clearButton()) >= 3.0, "shortcut recorder clear icon");
    }

    // Same three palette rows as placeholdersAndIcons.
    void scrollBars_data() { placeholdersAndIcons_data(); }

    // A page's scroll bar at its top: the handle is the part that stands out from the page,
    // at least 3:1 against its empty track (a white handle in a grey track read inverted).
    void scrollBars()
    {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        PageFixture fixture;
        MainAppWindow window(fixture.services(), fixture.dictation);
        // At the minimum size the Sound page has to scroll, which the check on maximum > 0 below
        // requires.
        window.resize(MainAppWindow::minimumContentSize);
        window.mainAppView()->setSelectedSection(NavigationSection::sound);
        showAndSettle(&window);
        QScrollBar* bar = nullptr;
        // The last visible vertical bar among the page's children is the one measured.
        for (auto* candidate : window.mainAppView()->currentPage()->findChildren<QScrollBar*>())
            if (candidate->isVisible() && candidate->orientation() == Qt::Vertical) bar = candidate;
        QVERIFY(bar && bar->maximum() > 0);
        QVERIFY(bar->value() == 0);
        // The option is filled in from the bar's own state so the style returns the handle and
        // track rectangles the bar paints with.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.subControls = QStyle::SC_All;
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        const QRect handle = bar->style()->subControlRect(
            QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        // At value 0 the add-page area is the empty track below the handle; more than 20 px high
        // so its centre pixel lies well inside it.
        const QRect track = bar->style()->subControlRect(
            QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddPage, bar);
        QVERIFY(!handle.isEmpty() && track.height() > 20);
        const QImage image = rendered(bar);
        const QColor handleColour = image.pixelColor(handle.center());
        const QColor trackColour = image.pixelColor(track.center());
        const QColor page = palette.color(QPalette::Window);
        QVERIFY2(pixels::contrast(handleColour, trackColour) >= 3.0,
            qPrintable(handleColour.name() + " on " + trackColour.name()));
        // The handle must differ more from the page colour than the track does, so a handle that
        // blends into the page while its track stands out fails.
        QVERIFY2(pixels::contrast(handleColour, page) > pixels::contrast(trackColour, page),
            qPrintable(handleColour.name() + " and " + trackColour.name() + " on " + page.name()));
    }

    void texts_data() { controls_data(); }

    // The prominent buttons (enabled and disabled), the chips' titles and counts, selected or
    // not, and the selected view-mode button.
    void texts()
    {
        QFETCH(bool, dark);
        QApplication::setPalette(dark ? screenshot::darkPalette() : screenshot::lightPalette());
        PageFixture fixture;
        // Two words give some chips a non-zero count; the chip loop below skips chips without one.
        fixture.dictionary.addWord("Kubernetes", std::nullopt, WordCategory::technical);
        fixture.dictionary.addWord("Reykjavík", std::nullopt, WordCategory::place);

        DictionaryView vocabulary(fixture.dictionary);
        DictionaryWordSheet* sheet = openWordSheet(vocabulary);
        QVERIFY(sheet);
        QVERIFY2(textContrast(vocabulary.addButton()) >= 4.5, "Add Word");
        // The confirm button starts disabled while the word field is empty, and its text must
        // still reach 4.5:1.
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QVERIFY2(textContrast(sheet->confirmButton()) >= 4.5, "disabled confirm button");
        // Typing a word enables the button; the wait lets it repaint before the second
        // measurement.
        QTest::keyClicks(sheet->wordField(), "Quillmar");
        QVERIFY(sheet->confirmButton()->isEnabled());
        QTest::qWait(20);
        QVERIFY2(textContrast(sheet->confirmButton()) >= 4.5, "confirm button");
        sheet->reject();

        const QList<Chip*> chips = vocabulary.findChildren<Chip*>();
        bool selectedChip = false;
        for (Chip* chip : chips) {
            // Invisible, outlined and zero-count chips are skipped; at least one of those measured
            // must be selected.
            if (!chip->isVisible() || chip->isOutlined() || !chip->count()) continue;
            selectedChip |= chip->isSelected();
            QVERIFY2(textContrast(chip) >= 4.5, qPrintable("chip " + chip->text()));
            QVERIFY2(countContrast(chip) >= 4.5, qPrintable("count of chip " + chip->text()));
        }
        QVERIFY(selectedChip);

        QuickPhrasesView shortcuts(fixture.quickPhrases);
        shortcuts.resize(800, 600);
        showAndSettle(&shortcuts);
        QVERIFY2(textContrast(shortcuts.newButton()) >= 4.5, "New Shortcut");

        FakeFileRevealer revealer;
        const QString recordings = fixture.dir.path() + QStringLiteral("/Recordings");
        HistoryServices services { fixture.dictation, fixture.store, fixture.clipboard,
            fixture.clock, fixture.prompter, revealer, recordings };
        TranscriptionResult result;
        result.id = QUuid::createUuid();
        result.text = QStringLiteral("raw words");
        result.improvedText = QStringLiteral("Improved words.");
        // Selected, the row shows its view-mode buttons; its width is fixed at 700 and its height
        // at its size hint.
        HistoryRowView row(result, services);
        row.setSelected(true);
        row.resize(700, row.sizeHint().height());
        showAndSettle(&row);
        bool measured = false;
        // Either button may be hidden; each visible one is measured, and at least one must be.
        for (const auto mode :
            { TranscriptionViewMode::original, TranscriptionViewMode::improved }) {
            QToolButton* button = row.viewModeButton(mode);
            if (!button || !button->isVisible()) continue;
            QVERIFY2(textContrast(button) >= 4.5, "view-mode button");
            measured = true;
        }
        QVERIFY(measured);
    }
};

// Expands to the test's main function for TestContrast.
QUILLMAR_WIDGET_TEST_MAIN(TestContrast)
#include "tst_contrast.moc"
