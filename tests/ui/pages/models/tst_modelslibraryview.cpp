/*
 * Tests the Models page in two ways: the pure functions CurrentModelSection::status, progressText
 * and ModelCard::flags are fed table rows through Qt's data-driven tests, and a live
 * ModelsLibraryView is built by makePage on a PageFixture's dictation and settings. The widget
 * tests drive the page with mouse clicks and read back the fixture's call counters, the selected
 * model and the store. Each check ties what the page shows to what it asked of the view model. A
 * store snapshot taken before an action and compared afterwards shows that filtering and
 * cancelling write nothing.
 */
#include <QGridLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "support/PageFixture.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/Chip.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/models/CurrentModelSection.h"
#include "ui/pages/models/ModelCard.h"
#include "ui/pages/models/ModelCategoryFilter.h"
#include "ui/pages/models/ModelsGridSection.h"
#include "ui/pages/models/ModelsLibraryView.h"

using V = WhisperModelVariant;
using Phase = CurrentModelSection::Phase;
using Mark = ModelCard::Mark;

namespace {

using Inputs = CurrentModelSection::Inputs;

// Builds the page on the fixture's dictation and settings, sized 760x900 and shown, so clicks land
// on laid-out, visible widgets; the caller owns the returned page.
std::unique_ptr<ModelsLibraryView> makePage(PageFixture& fixture)
{
    auto page = std::make_unique<ModelsLibraryView>(fixture.dictation, fixture.settings);
    page->resize(760, 900);
    page->show();
    return page;
}

// Lists the variants of the cards the grid section currently holds, in the grid's order, so a
// filter's result can be compared as one list.
QList<V> shownVariants(const ModelsLibraryView& page)
{
    QList<V> variants;
    for (const auto* card : page.gridSection()->cards())
        variants.append(card->variant());
    return variants;
}

// Clicks horizontally centred at a fixed 8 pixels below the top edge, so the same point works for
// chips, cards and buttons of any height above 8 pixels.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, 8));
}

} // namespace

// These registrations let QTest::addColumn and QFETCH carry these types in the data tables below.
Q_DECLARE_METATYPE(CurrentModelSection::Inputs)
Q_DECLARE_METATYPE(CurrentModelSection::Phase)
Q_DECLARE_METATYPE(ModelCard::Mark)

// The Models page: the current-model card in its three states, the category chips, and the
// grid of cards whose choice selects and loads a model.
class TestModelsLibraryView : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the Inputs to status() and the expected phase, headline and second line.
    // currentModelStatus checks the second column against a different field in each phase. The
    // headlines differ in case: a ready page without a named variant says "No model loaded", while
    // loading and idle say "No Model Loaded".
    void currentModelStatus_data()
    {
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("headline");
        // Ready: "speed/accuracy"; loading: the status line; idle: what failed.
        QTest::addColumn<QString>("second");
        using S = TranscriptionState;
        // Wrapped in std::optional so it fits the Inputs field that the rows without a loaded
        // variant fill with std::nullopt.
        const auto turbo = std::optional(V::largev3Turbo);
        // Another variant picked and not loaded yet: the model in use keeps its own badges.
        QTest::newRow("ready: loaded name and badges, another picked")
            << Inputs { true, false, 1, "", turbo, V::tiny, S::idle(), {}, {}, false }
            << Phase::ready << "Large v3 Turbo (Recommended)"
            << "Fast/Best";
        // Ready wins over a running load: the phase stays ready and the badges stay those of the
        // loaded turbo model, even with a status message and 0.3 progress set.
        QTest::newRow("ready while another loads") << Inputs { true, true, 0.3,
            "Download in progress...", turbo, V::tiny, S::idle(), {}, {}, false }
                                                   << Phase::ready << "Large v3 Turbo (Recommended)"
                                                   << "Fast/Best";
        // With no loaded variant the badges cannot come from a loaded model, yet the ready phase
        // still reports badges, here "Very Fast/Good" with base selected.
        QTest::newRow("ready without a named variant")
            << Inputs { true, false, 1, "", std::nullopt, V::base, S::idle(), {}, {}, false }
            << Phase::ready << "No model loaded"
            << "Very Fast/Good";
        // With an empty status message, the loading line falls back to "Downloading & loading
        // model...".
        QTest::newRow("loading, nothing said yet")
            << Inputs { false, true, 0, "", std::nullopt, V::base, S::idle(), {}, {}, false }
            << Phase::loading << "No Model Loaded"
            << "Downloading & loading model...";
        // A non-empty status message replaces that fallback word for word.
        QTest::newRow("loading with the service's words") << Inputs { false, true, 0.3,
            "Download in progress...", std::nullopt, V::base, S::idle(), {}, {}, false }
                                                          << Phase::loading << "No Model Loaded"
                                                          << "Download in progress...";
        // Idle with an idle transcription state: no error text.
        QTest::newRow("idle") << Inputs { false, false, 0, "", std::nullopt, V::base, S::idle(), {},
            {}, false } << Phase::idle
                              << "No Model Loaded"
                              << "";
        // A model-load failure becomes the error text, prefixed with "Failed to load model: ".
        QTest::newRow("idle after a failed download")
            << Inputs { false, false, 0, "", std::nullopt, V::base,
                   S::error(TranscriptionError::modelLoadFailed(
                       "The download of ggml-base-q8_0.bin failed: the server answered HTTP "
                       "404 Not Found")),
                   {}, {}, false }
            << Phase::idle << "No Model Loaded"
            << "Failed to load model: The download of ggml-base-q8_0.bin failed: the server "
               "answered HTTP 404 Not Found";
        // A load failure whose description is the cancelled error's description is not treated as
        // a failure, so cancelling leaves the error text empty.
        QTest::newRow("idle after a cancelled load: no failure") << Inputs { false, false, 0, "",
            std::nullopt, V::base,
            S::error(TranscriptionError::modelLoadFailed(
                TranscriptionError::cancelled().errorDescription())),
            {}, {}, false } << Phase::idle << "No Model Loaded"
                                                                 << "";
        // An error other than a model-load failure, here the microphone one, does not reach the
        // model section's error text.
        QTest::newRow("idle after a failed recording: not the model's") << Inputs { false, false, 0,
            "", std::nullopt, V::base, S::error(TranscriptionError::microphoneNotAvailable()), {},
            {}, false } << Phase::idle << "No Model Loaded"
                                                                        << "";
    }
    // Compares a different field in each phase: speedBadge and accuracyBadge joined by "/" when
    // ready, loadingText when loading, errorText when idle. This lets one column serve all three
    // phases.
    void currentModelStatus()
    {
        QFETCH(Inputs, inputs);
        QFETCH(Phase, phase);
        QFETCH(QString, headline);
        QFETCH(QString, second);
        const auto status = CurrentModelSection::status(inputs);
        QCOMPARE(status.phase, phase);
        QCOMPARE(status.headline, headline);
        if (phase == Phase::ready)
            QCOMPARE(status.speedBadge + "/" + status.accuracyBadge, second);
        else if (phase == Phase::loading)
            QCOMPARE(status.loadingText, second);
        else
            QCOMPARE(status.errorText, second);
    }

    // While a load runs, its line names the model it brings in (beside the model in use it
    // would read as that one's), and only a download is said to take minutes.
    void loadingNamesItsModel_data()
    {
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<QString>("loadingText");
        QTest::addColumn<QString>("patienceText");
        using S = TranscriptionState;
        const auto turbo = std::optional(V::largev3Turbo);
        // Expected only in the rows whose last Inputs field is true; the other rows expect an
        // empty patience line.
        const QString minutes = "The download may take several minutes";
        QTest::newRow("read from disk beside the model in use") << Inputs { true, true, 0.6,
            "Loading model into memory...", turbo, V::small, S::idle(), {}, V::small,
            false } << "Small (Multilingual): Loading model into memory..."
                                                                << "";
        QTest::newRow("downloaded beside the model in use")
            << Inputs { true, true, 0.2, "Downloading model files...", turbo, V::small, S::idle(),
                   {}, V::small, true }
            << "Small (Multilingual): Downloading model files..." << minutes;
        // With an empty status message, the line still names the model, then falls back to
        // "Downloading & loading model...".
        QTest::newRow("read from disk, nothing loaded")
            << Inputs { false, true, 0, "", std::nullopt, V::tiny, S::idle(), {}, V::tiny, false }
            << "Tiny (Multilingual): Downloading & loading model..."
            << "";
        QTest::newRow("downloaded, nothing loaded")
            << Inputs { false, true, 0.3, "Download in progress...", std::nullopt, V::tiny,
                   S::idle(), {}, V::tiny, true }
            << "Tiny (Multilingual): Download in progress..." << minutes;
    }
    void loadingNamesItsModel()
    {
        QFETCH(Inputs, inputs);
        QFETCH(QString, loadingText);
        QFETCH(QString, patienceText);
        // Every row has a load running, so the loading panel is expected whether or not a model is
        // already loaded.
        const auto status = CurrentModelSection::status(inputs);
        QVERIFY(status.showsLoadingPanel);
        QCOMPARE(status.loadingText, loadingText);
        QCOMPARE(status.patienceText, patienceText);
    }

    // The percentage is truncated, not rounded: 0.456 gives 45% and 0.999 gives 99%. Exactly 0,
    // exactly 1 and anything outside that range give no text.
    void progressText_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text"); // empty: the spinner and "Starting..."
        QTest::newRow("0") << 0.0 << "";
        QTest::newRow("0.01") << 0.01 << "1%";
        QTest::newRow("0.456") << 0.456 << "45%";
        QTest::newRow("0.999") << 0.999 << "99%";
        QTest::newRow("1.0") << 1.0 << "";
        QTest::newRow("above 1") << 1.3 << "";
        QTest::newRow("below 0") << -0.2 << "";
    }
    void progressText()
    {
        QFETCH(double, progress);
        QFETCH(QString, text);
        // value_or(QString()) turns an absent result into the empty string, so an empty expected
        // text stands for progressText returning no value.
        QCOMPARE(CurrentModelSection::progressText(progress).value_or(QString()), text);
    }

    // Opacity drops to 0.5 only for cards other than the selected one while a load runs. The
    // recommended mark survives that dimming on largev3Turbo, and the loaded mark replaces it once
    // ready.
    void cardFlags_data()
    {
        QTest::addColumn<V>("variant");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("flags"); // S selected, L loaded, G loading, O other loading
        QTest::addColumn<Mark>("mark");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("opacity");
        // Selected: small. Loaded: large-v3-turbo (when ready).
        QTest::newRow("selected, loading")
            << V::small << false << true << "SG" << Mark::loading << false << 1.0;
        // While loading, an unselected card is disabled and dimmed, so clicking it cannot start a
        // second load.
        QTest::newRow("other card while loading")
            << V::tiny << false << true << "O" << Mark::none << false << 0.5;
        QTest::newRow("recommended card while loading")
            << V::largev3Turbo << false << true << "O" << Mark::recommended << false << 0.5;
        // Ready and loaded: the card shows the loaded mark and stays selectable, so it can be
        // chosen again.
        QTest::newRow("loaded card stays enabled")
            << V::largev3Turbo << true << false << "L" << Mark::loaded << true << 1.0;
        QTest::newRow("recommended, idle")
            << V::largev3Turbo << false << false << "" << Mark::recommended << true << 1.0;
        // Selected but not loading: the mark stays none and only the outline shows the selection.
        QTest::newRow("selected, ready")
            << V::small << true << false << "S" << Mark::none << true << 1.0;
    }
    void cardFlags()
    {
        QFETCH(V, variant);
        QFETCH(bool, ready);
        QFETCH(bool, loading);
        QFETCH(QString, flags);
        QFETCH(Mark, mark);
        QFETCH(bool, enabled);
        QFETCH(double, opacity);
        // Arguments are the card's variant, the selected variant small, the ready and loading
        // flags, and the loaded variant largev3Turbo.
        const auto computed = ModelCard::flags(variant, V::small, ready, loading, V::largev3Turbo);
        // Encodes the four flags in a fixed S, L, G, O order so one string compare checks them
        // all; for example, selected and loading gives "SG".
        QString letters;
        if (computed.isSelected) letters += 'S';
        if (computed.isLoaded) letters += 'L';
        if (computed.isLoading) letters += 'G';
        if (computed.isOtherModelLoading) letters += 'O';
        QCOMPARE(letters, flags);
        // A real card is fed the computed flags to check the mark, selectability, opacity and
        // outline it derives from them.
        ModelCard card(variant);
        card.setFlags(computed);
        QCOMPARE(card.currentMark(), mark);
        QCOMPARE(card.isSelectable(), enabled);
        QCOMPARE(card.opacity(), opacity);
        QCOMPARE(card.outline().has_value(), computed.isSelected);
    }

    // A card selects its variant (saved at once) and starts one load; while that load runs
    // every card is disabled, so a second click starts nothing.
    void choosingACardSelectsAndLoadsOnce()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        // Nothing is saved before the click, so the key appearing afterwards shows that the
        // selection was written at once.
        QVERIFY(!fixture.store.contains("userSettings"));
        click(page->gridSection()->card(V::smallEn));
        QCOMPARE(fixture.settings.selectedModel(), V::smallEn);
        QVERIFY(fixture.store.contains("userSettings"));
        // One click both selects and starts exactly one load.
        QCOMPARE(fixture.dictation.startModelLoadCalls, 1);
        QVERIFY(fixture.dictation.isModelLoading());
        QVERIFY(!page->gridSection()->card(V::smallEn)->isSelectable());
        QCOMPARE(page->gridSection()->card(V::smallEn)->currentMark(), Mark::loading);
        // Clicks on another card and on the same card, both disabled now, must change neither the
        // selection nor the load count.
        click(page->gridSection()->card(V::medium));
        click(page->gridSection()->card(V::smallEn));
        // Nor by the keyboard, on a card that had the focus when the load began.
        page->gridSection()->card(V::smallEn)->click();
        // Still one load and the first selection after all three further attempts.
        QCOMPARE(fixture.dictation.startModelLoadCalls, 1);
        QCOMPARE(fixture.settings.selectedModel(), V::smallEn);
        // The chips stay usable during the load.
        click(page->categoryFilter()->chip(ModelCategory::english));
        QCOMPARE(page->selectedCategory(), ModelCategory::english);
    }

    // The loaded model's card stays enabled: choosing it again selects and loads again.
    void loadedCardCanBeChosenAgain()
    {
        PageFixture fixture;
        // Selected and loaded are the same variant, so the base card carries the loaded mark.
        fixture.settings.setSelectedModel(V::base);
        fixture.dictation.setLoaded(true, V::base);
        auto page = makePage(fixture);
        auto* card = page->gridSection()->card(V::base);
        QCOMPARE(card->currentMark(), Mark::loaded);
        QVERIFY(card->isSelectable());
        // Counts selectedModelChanged: choosing the model that is already selected must still emit
        // once rather than be skipped as unchanged.
        QSignalSpy saved(&fixture.settings, &UserSettings::selectedModelChanged);
        click(card);
        QCOMPARE(saved.count(), 1);
        // A load is started even though base is already loaded.
        QCOMPARE(fixture.dictation.startModelLoadCalls, 1);
    }

    // All is the initial category and shows every variant in allCases order. English shows four
    // variants and Recommended shows small and largev3Turbo; neither filter writes to the store.
    void chipsFilterTheGrid()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        QCOMPARE(page->selectedCategory(), ModelCategory::all);
        QCOMPARE(shownVariants(*page), allCases<V>());
        QVERIFY(page->categoryFilter()->chip(ModelCategory::all)->isSelected());
        // Snapshot taken before any chip click; the category is view state, so the store must be
        // unchanged after both filters.
        const auto before = fixture.storeSnapshot();

        click(page->categoryFilter()->chip(ModelCategory::english));
        QCOMPARE(
            shownVariants(*page), (QList<V> { V::tinyEn, V::baseEn, V::smallEn, V::mediumEn }));
        // Two columns: four cards in two rows.
        auto* grid
            = page->gridSection()->findChild<QWidget*>("modelGrid")->findChild<QGridLayout*>();
        // The grid is found by the object name modelGrid and then its layout; four English cards
        // fill a 2x2 layout.
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->columnCount(), 2);
        QVERIFY(page->categoryFilter()->chip(ModelCategory::english)->isSelected());
        QVERIFY(!page->categoryFilter()->chip(ModelCategory::all)->isSelected());

        click(page->categoryFilter()->chip(ModelCategory::recommended));
        QCOMPARE(shownVariants(*page), (QList<V> { V::small, V::largev3Turbo }));
        QCOMPARE(fixture.storeSnapshot(), before);

        // A page built anew starts on All.
        page = makePage(fixture);
        QCOMPARE(page->selectedCategory(), ModelCategory::all);
        // 11 cards, the whole list under All again, so the category chosen on the previous page
        // did not carry over.
        QCOMPARE(page->gridSection()->cards().size(), 11);
    }

    // In the narrowest window the chips wrap rather than cut off the last ones, and each can
    // be clicked where it is.
    void everyChipIsWholeInANarrowPage()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        // 480x500 is the narrow size under test; processEvents lets the layout rewrap the chips
        // before their geometry is read.
        page->resize(480, 500);
        QCoreApplication::processEvents();
        for (const ModelCategory category : allCases<ModelCategory>()) {
            Chip* chip = page->categoryFilter()->chip(category);
            QVERIFY(chip->isVisible());
            // A chip clipped by its parent would have a visible region smaller than its own rect.
            QCOMPARE(chip->visibleRegion().boundingRect(), chip->rect());
        }
        // The last category's chip is the one a single row would push out first, so it is the one
        // clicked.
        Chip* last = page->categoryFilter()->chip(allCases<ModelCategory>().last());
        click(last);
        QCOMPARE(page->selectedCategory(), allCases<ModelCategory>().last());
    }

    // The card follows the view model: Load Model, then the loading panel with Cancel, then
    // back; the Cancel button reaches the view model.
    void loadAndCancelButtons()
    {
        PageFixture fixture;
        // Snapshot taken before the page exists, so building, loading and cancelling are all
        // checked to leave the store as it was.
        const auto before = fixture.storeSnapshot();
        auto page = makePage(fixture);
        auto* section = page->currentModelSection();
        // Widgets are found by object name, so renaming them in the section breaks these lookups.
        auto* load = section->findChild<QPushButton*>("loadButton");
        auto* cancel = section->findChild<QPushButton*>("cancelLoad");
        auto* panel = section->findChild<QWidget*>("loadingPanel");
        QVERIFY(load->isVisible());
        QVERIFY(!panel->isVisible());
        // In a fresh fixture, the section shows the hint to pick a model below.
        QCOMPARE(section->findChild<StyledLabel*>("selectHint")->text(),
            QString("Select a model below to get started"));

        click(load);
        QCOMPARE(fixture.dictation.startModelLoadCalls, 1);
        QVERIFY(!load->isVisible());
        QVERIFY(panel->isVisible());
        // Progress is still zero, so the starting indicator shows instead of a percentage,
        // matching progressText giving no value for 0.
        QVERIFY(section->findChild<QWidget*>("progressStarting")->isVisible());
        // 0.456 truncates to 45%, and the status message replaces the loading line. Once a
        // percentage exists, the starting indicator hides.
        fixture.dictation.setProgress(0.456);
        fixture.dictation.setStatusMessage("Download in progress...");
        QCOMPARE(section->findChild<StyledLabel*>("progressPercent")->text(), QString("45%"));
        QVERIFY(!section->findChild<QWidget*>("progressStarting")->isVisible());
        QCOMPARE(section->findChild<StyledLabel*>("loadingText")->text(),
            QString("Download in progress..."));

        click(cancel);
        // Cancel reaches the view model exactly once, and the section returns to the Load Model
        // button with the panel hidden.
        QCOMPARE(fixture.dictation.cancelModelLoadCalls, 1);
        QVERIFY(load->isVisible());
        QVERIFY(!panel->isVisible());
        QCOMPARE(fixture.storeSnapshot(), before);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestModelsLibraryView)
#include "tst_modelslibraryview.moc"
