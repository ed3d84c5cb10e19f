/*
 * Tests the application delegate by building it from a Fixture of fakes, starting it, and reading
 * back its menu, its tray look, its windows, its log lines and counters in the fakes.
 * Fixture::make packs the fakes into an AppDelegate::Environment: a dictation factory, a
 * device-selection sink, counters for launch and user update checks, a settings-view factory, the
 * test-host flag and a tray probe. Fixture::launch then calls applicationDidFinishLaunching and
 * spins the event loop so that queued deliveries land. The fixture's dictation pointer is set only
 * once the delegate has called the factory with withViewModel true, so tests that steer the
 * dictation must launch first. The permission tests skip launching and await checkPermissions
 * directly, answering any alert through a PromptSheet.
 */
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include "support/WidgetTestMain.h"
#include "settings/UserSettings.h"
#include "platform/PermissionsBackend.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "desktop/AppEvents.h"
#include "ui/overlay/PanelGeometry.h"
#include "desktop/Permissions.h"
#include "support/FakeClock.h"
#include "support/FakePermissionsBackend.h"
#include "support/PageFixture.h"
#include "support/SettingsWindowRig.h"
#include "support/FakeDictationControl.h"
#include "support/MemorySecretStore.h"
#include "support/LateAnswer.h"
#include "support/LogCapture.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/PromptSheet.h"
#include "ui/overlay/RecordingOverlayView.h"
#include "ui/windows/MainAppView.h"

namespace {

// Keeps only the delegate's own lines, in capture order, so expectations are not disturbed by
// other components logging into the same capture.
QStringList delegateLines(const LogCapture& capture)
{
    QStringList lines;
    for (const QString& line : capture.lines())
        if (line.startsWith("[AppDelegate]")) lines.append(line);
    return lines;
}

// One action of a menu as the tests compare it: the title as the user sees it ("---" for a
// separator), its shortcut and whether it is enabled.
struct MenuRow
{
    QString text;
    QKeySequence shortcut;
    bool enabled;
};

} // namespace

// The delegate driven by a fake dictation: start-up, the status menu and its text table, the
// state reactions, the windows and the launch permission check.
class TestAppDelegate : public QObject
{
    Q_OBJECT
private:
    // Owns every fake the delegate is built from. Members are initialised in declaration order, so
    // settingsWindow, permissionChecks and the reference aliases can use page and permissions
    // declared above them. The destructor body resets the delegate before any member is destroyed,
    // so the delegate is gone while the fakes it was given still exist.
    struct Fixture
    {
        PageFixture page;
        SettingsWindowRig settingsWindow { page };
        UserSettings& settings = page.settings;
        platform::UserDefaults& store = page.store;
        FakeClock& clock = page.clock;
        FakePrompter& prompter = page.prompter;
        FakePermissionsBackend permissions;
        // Wraps the fake backend declared just above; the backend must stay declared first for
        // this to refer to a constructed object.
        Permissions permissionChecks { permissions };
        // Non-owning pointer to the dictation the factory handed over; the delegate owns the
        // object. Stays null when the factory was never called or withViewModel is false.
        FakeDictationControl* dictation = nullptr;
        // When false, the factory returns null, which lets tests run the delegate with no view
        // model at all.
        bool withViewModel = true;
        // Counts factory calls, including calls that return null.
        int viewModelsMade = 0;
        QStringList selectedDevices;
        int launchUpdateChecks = 0;
        int userUpdateChecks = 0;
        // Returned by the tray probe in the environment; false makes the delegate behave as if no
        // system tray exists.
        bool trayAvailable = true;
        bool updateFeed = true;
        std::unique_ptr<AppDelegate> delegate;

        Fixture()
        {
            // Defaults every test starts from; a test that needs other answers or grants changes
            // them after construction and before make or launch.
            prompter.answer = 1;
            permissions.userGrants = false;
        }
        ~Fixture() { delegate.reset(); }

        // Builds a fresh delegate from the fixture's current flags, so those flags must be set
        // before this call. With testHost true the delegate is expected to stop right after
        // logging that it runs in test mode.
        AppDelegate& make(bool testHost = false)
        {
            AppDelegate::Environment env { page.services(), permissionChecks,
                [this]() -> std::unique_ptr<DictationControl> {
                    ++viewModelsMade;
                    if (!withViewModel) return nullptr;
                    auto made = std::make_unique<FakeDictationControl>();
                    dictation = made.get();
                    // Starts loaded with the base English model; this is why an idle status line
                    // reads "Base (English)" in most tests, and why start-up starts no load.
                    dictation->setLoaded(true, WhisperModelVariant::baseEn);
                    return made;
                },
                [this](const QString& id) { selectedDevices.append(id); },
                [this] { ++launchUpdateChecks; },
                [this]() -> QCoro::Task<> {
                    // Counts the user-triggered check and finishes at once, so the menu action
                    // never waits on a network.
                    ++userUpdateChecks;
                    co_return;
                },
                [this] { return new SettingsView(settingsWindow.services()); }, testHost,
                [this] { return trayAvailable; } };
            // Set after the aggregate initialiser, so noFeedNoUpdateCheck can turn the feed off
            // before launch.
            env.hasUpdateFeed = updateFeed;
            delegate = std::make_unique<AppDelegate>(std::move(env));
            return *delegate;
        }
        // Start-up plus the deliveries that follow it a turn later.
        AppDelegate& launch()
        {
            // make() uses the default testHost=false, so this is always a full start-up.
            make().applicationDidFinishLaunching();
            settle();
            return *delegate;
        }
        // Five passes of the event loop handle deliveries that post further deliveries up to five
        // turns deep; anything chained deeper would not be seen by the checks that follow.
        void settle()
        {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        }
    };

    // Titles come from AppDelegate::shownTitle rather than QAction::text, so a title stored as
    // "Download && Load Model" is compared as "Download & Load Model".
    static QList<MenuRow> rows(QMenu* menu)
    {
        QList<MenuRow> result;
        for (QAction* item : menu->actions())
            result.append(
                { item->isSeparator() ? QStringLiteral("---") : AppDelegate::shownTitle(item),
                    item->shortcut(), item->isEnabled() });
        return result;
    }
    // Returns the first submenu whose shown title matches, or null when none does; callers use the
    // result without a null check, so a renamed submenu ends the test with a crash rather than a
    // failed comparison.
    static QMenu* submenu(QMenu* menu, const QString& title)
    {
        for (QAction* item : menu->actions())
            if (item->menu() && AppDelegate::shownTitle(item) == title) return item->menu();
        return nullptr;
    }
    // Shown titles of the checked actions, in menu order; an empty list means no mark is set.
    static QStringList checked(QMenu* menu)
    {
        QStringList result;
        for (QAction* item : menu->actions())
            if (item->isChecked()) result.append(AppDelegate::shownTitle(item));
        return result;
    }

private slots:
    // The capture starts before start-up, so the two lines compared are all the delegate logged,
    // not a tail. In test mode the dictation factory is never called, no status icon exists and no
    // launch update check runs.
    void testHostStopsAfterTheFirstTwoLines()
    {
        Fixture f;
        LogCapture capture;
        f.make(true).applicationDidFinishLaunching();
        f.settle();
        QCOMPARE(delegateLines(capture),
            QStringList({ "[AppDelegate] applicationDidFinishLaunching started",
                "[AppDelegate] Running in test mode - skipping full initialization" }));
        QCOMPARE(f.viewModelsMade, 0);
        QVERIFY(!f.delegate->statusItem());
        QCOMPARE(f.launchUpdateChecks, 0);
    }

    // Checks that start-up steps happen in a fixed order while allowing other delegate lines in
    // between.
    void startUpRunsInOrder()
    {
        Fixture f;
        // Set before launch so start-up has a saved device to pass to the selection callback,
        // expected exactly once.
        f.settings.setSelectedInputDeviceID(QStringLiteral("alsa_input.usb"));
        LogCapture capture;
        f.launch();
        const QStringList lines = delegateLines(capture);
        const QStringList expectedOrder {
            "[AppDelegate] applicationDidFinishLaunching started",
            "[AppDelegate] viewModel initialized",
            "[AppDelegate] Setting up state observers...",
            "[AppDelegate] State observers configured",
            "[AppDelegate] autoLoadModel called, isModelLoaded: true",
            "[AppDelegate] Initialization complete",
            // The permission task and the first deliveries come after the start-up method.
            "[AppDelegate] Checking permissions...",
        };
        // Ordered-subsequence search: each line is looked for only after the previous match. With
        // at = -1, a missing first line gives next = -1, and -1 > -1 fails; a later line found
        // only before the previous match also gives a value not above at.
        qsizetype at = -1;
        for (const QString& line : expectedOrder) {
            const qsizetype next = lines.indexOf(line, at + 1);
            QVERIFY2(next > at, qPrintable("out of order or missing: " + line));
            at = next;
        }
        // These three are checked only for presence, so their position relative to the permission
        // check is left open.
        QVERIFY(lines.contains("[AppDelegate] State changed to: idle"));
        QVERIFY(lines.contains("[AppDelegate] -> IDLE: Hiding overlay, updating menu"));
        QVERIFY(lines.contains("[AppDelegate] isModelLoading changed to: false"));
        QCOMPARE(f.viewModelsMade, 1);
        QCOMPARE(f.selectedDevices, QStringList { "alsa_input.usb" });
        QCOMPARE(f.launchUpdateChecks, 1);
        // The test machine may lack a tray, so visibility is required only when Qt reports one
        // available.
        QVERIFY(f.delegate->statusItem()->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable());
        // Loaded already: no load was started, and the idle look names the model.
        QCOMPARE(f.dictation->startModelLoadCalls, 0);
        QCOMPARE(AppDelegate::shownTitle(f.delegate->statusMenuItem()), QString("Base (English)"));
        QVERIFY(f.delegate->recordingMenuItem()->isEnabled());
    }

    // Runs without a view model so the whole menu tree, including the disabled record item, is in
    // its no-model shape.
    void menuTreeAndItsTexts()
    {
        Fixture f;
        f.settings.setTranscriptionLanguage(TranscriptionLanguage::autoDetect);
        f.settings.setSelectedModel(WhisperModelVariant::medium);
        f.withViewModel = false;
        AppDelegate& delegate = f.launch();
        QMenu* menu = delegate.menu();
        QVERIFY(menu);
        // Index positions matter below: 1 is the update item, 8 the load item and 11 Settings.
        const QList<MenuRow> expected {
            { "Open Quillmar", QKeySequence("Ctrl+O"), true },
            { "Check for Updates...", QKeySequence(), true },
            { "---", QKeySequence(), true },
            // Without a view model nothing loads: the wait ends at once with "Load failed".
            { "Load failed", QKeySequence(), false },
            { "---", QKeySequence(), true },
            { "Start Recording (Ctrl+Shift+Space)", QKeySequence(), false },
            { "---", QKeySequence(), true },
            { "Languages", QKeySequence(), true },
            { "Download & Load Model", QKeySequence("Ctrl+L"), true },
            { "Select Model", QKeySequence(), true },
            { "---", QKeySequence(), true },
            { "Settings...", QKeySequence(), true },
            { "Quit Quillmar", QKeySequence("Ctrl+Q"), true },
        };
        const QList<MenuRow> got = rows(menu);
        // Sizes are compared first so the loop never indexes past the end of either list.
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].text, expected[i].text);
            QCOMPARE(got[i].shortcut, expected[i].shortcut);
            QCOMPARE(got[i].enabled, expected[i].enabled);
        }
        // Same pointer as the ninth action (index 8, counting separators) of the menu.
        QCOMPARE(delegate.loadModelItem(), menu->actions().at(8));
        // A single '&' would be taken as a mnemonic and vanish from the shown title.
        QCOMPARE(delegate.loadModelItem()->text(), QString("Download && Load Model"));

        QMenu* languages = submenu(menu, "Languages");
        QStringList titles;
        for (const MenuRow& row : rows(languages))
            titles.append(row.text);
        QCOMPARE(titles,
            QStringList({ "🌐 Auto-detect", "---", "English 🇺🇸", "Spanish 🇪🇸", "French 🇫🇷",
                "German 🇩🇪", "Chinese 🇨🇳", "Japanese 🇯🇵", "---", "Arabic 🇸🇦", "Dutch 🇳🇱",
                "Hindi 🇮🇳", "Italian 🇮🇹", "Korean 🇰🇷", "Portuguese 🇵🇹", "Russian 🇷🇺" }));
        // The language chosen before launch is the only one marked.
        QCOMPARE(checked(languages), QStringList { "🌐 Auto-detect" });

        QMenu* models = submenu(menu, "Select Model");
        titles.clear();
        for (const MenuRow& row : rows(models))
            titles.append(row.text);
        QCOMPARE(titles,
            QStringList({ "Base (English)", "Small (Multilingual)", "Medium (Multilingual)",
                "Large v3 Turbo (Recommended)" }));
        // The model chosen before launch is the only one marked, even though nothing was loaded.
        QCOMPARE(checked(models), QStringList { "Medium (Multilingual)" });
    }

    // Each row gives a state to enter and the tray it should leave: icon look (carried as an int),
    // status line, record item title and enabled flag, and whether a recording panel exists.
    void stateReactions_data()
    {
        QTest::addColumn<TranscriptionState>("state");
        QTest::addColumn<int>("look");
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<QString>("recordItem");
        QTest::addColumn<bool>("recordEnabled");
        QTest::addColumn<bool>("panelShown");
        const auto idle = int(ui::IconLook::idle);
        // A completed state needs a result; its text is not checked against the menu.
        TranscriptionResult result;
        result.text = QStringLiteral("hello");
        QTest::newRow("idle") << TranscriptionState::idle() << idle << "Base (English)"
                              << "Start Recording (Ctrl+Shift+Space)" << true << false;
        QTest::newRow("recording")
            << TranscriptionState::recording() << int(ui::IconLook::recording) << "Recording..."
            << "Stop Recording (Ctrl+Shift+Space)" << true << true;
        QTest::newRow("processing") << TranscriptionState::processing()
                                    << int(ui::IconLook::processing) << "Transcribing..."
                                    << "Processing..." << false << false;
        // Completed and error both go back to the idle look and an enabled Start item; only the
        // status line differs, naming the model or the error.
        QTest::newRow("completed")
            << TranscriptionState::completed(result) << idle << "Base (English)"
            << "Start Recording (Ctrl+Shift+Space)" << true << false;
        QTest::newRow("error") << TranscriptionState::error(TranscriptionError::noAudioData())
                               << idle << "Error: No audio data recorded"
                               << "Start Recording (Ctrl+Shift+Space)" << true << false;
    }
    // Uses the classic panel style so a panel exists while recording.
    void stateReactions()
    {
        QFETCH(TranscriptionState, state);
        QFETCH(int, look);
        QFETCH(QString, statusLine);
        QFETCH(QString, recordItem);
        QFETCH(bool, recordEnabled);
        QFETCH(bool, panelShown);
        Fixture f;
        f.settings.setRecordingWindowStyle(RecordingWindowStyle::classic);
        AppDelegate& delegate = f.launch();
        // The other states come after a whole recording, so each reaction must undo what
        // recording and processing left.
        if (!state.isRecording()) {
            // For the idle row too, so that row checks a return to idle after processing rather
            // than the idle look left by launch.
            f.dictation->setState(TranscriptionState::recording());
            f.dictation->setState(TranscriptionState::processing());
        }
        f.dictation->setState(state);
        f.settle();
        // The tooltip is expected to equal the accessibility description of the same look, so the
        // two never disagree.
        QCOMPARE(int(delegate.iconLook()), look);
        QCOMPARE(
            delegate.statusItem()->toolTip(), ui::accessibilityDescription(ui::IconLook(look)));
        QCOMPARE(AppDelegate::shownTitle(delegate.statusMenuItem()), statusLine);
        QCOMPARE(AppDelegate::shownTitle(delegate.recordingMenuItem()), recordItem);
        QCOMPARE(delegate.recordingMenuItem()->isEnabled(), recordEnabled);
        // A panel exists only in the recording row, so every other state must also close the one
        // recording opened.
        QCOMPARE(bool(delegate.recordingOverlayWindow()), panelShown);
    }

    // The record item names the shortcut as recorded, at once and after every state change.
    void recordItemNamesTheShortcutAsSet()
    {
        // setMainShortcut is checked without settle, so the record item title changes in the same
        // call; state changes are checked after settle.
        Fixture f;
        AppDelegate& delegate = f.launch();
        f.dictation->setMainShortcut(
            platform::KeyCombination { 101, platform::KeyCombination::optionKey });
        QCOMPARE(AppDelegate::shownTitle(delegate.recordingMenuItem()),
            QString("Start Recording (Alt+F9)"));
        f.dictation->setState(TranscriptionState::recording());
        f.settle();
        QCOMPARE(AppDelegate::shownTitle(delegate.recordingMenuItem()),
            QString("Stop Recording (Alt+F9)"));
        // Cleared: nothing is grabbed, so no key is named.
        f.dictation->setMainShortcut(std::nullopt);
        QCOMPARE(AppDelegate::shownTitle(delegate.recordingMenuItem()),
            QString("Stop Recording (no shortcut set)"));
        f.dictation->setState(TranscriptionState::idle());
        f.settle();
        QCOMPARE(AppDelegate::shownTitle(delegate.recordingMenuItem()),
            QString("Start Recording (no shortcut set)"));
    }

    // A build without a release feed says so where the update check would be.
    void noFeedNoUpdateCheck()
    {
        Fixture f;
        f.updateFeed = false;
        AppDelegate& delegate = f.launch();
        QAction* item = delegate.menu()->actions().at(1);
        QCOMPARE(AppDelegate::shownTitle(item), QString("No Update Feed in This Build"));
        QVERIFY(!item->isEnabled());
        // Triggering a disabled QAction does nothing in Qt, so the user update counter stays 0;
        // this also checks the item really is disabled rather than only titled so.
        item->trigger();
        QCOMPARE(f.userUpdateChecks, 0);
    }

    // A load report that arrives mid-dictation must not reset the tray to idle; the model name
    // shows only after the dictation is idle again.
    void speechServiceChangesKeepTheDictationsLook()
    {
        Fixture f;
        AppDelegate& delegate = f.launch();
        f.dictation->setState(TranscriptionState::recording());
        f.dictation->setState(TranscriptionState::processing());
        f.settle();
        // The speech service announces its transcription while the dictation processes.
        f.dictation->setLoaded(true, WhisperModelVariant::baseEn);
        f.settle();
        QCOMPARE(delegate.iconLook(), ui::IconLook::processing);
        QCOMPARE(AppDelegate::shownTitle(delegate.statusMenuItem()), QString("Transcribing..."));
        f.dictation->setState(TranscriptionState::idle());
        // After idle, a new model report changes the status line to that model's name.
        f.dictation->setLoaded(true, WhisperModelVariant::small);
        f.settle();
        QCOMPARE(delegate.iconLook(), ui::IconLook::idle);
        QCOMPARE(
            AppDelegate::shownTitle(delegate.statusMenuItem()), QString("Small (Multilingual)"));
    }

    // Runs the same checks for the two panel styles, then checks that the none style shows no
    // panel.
    void panelPerStyleOneAtATime()
    {
        Fixture f;
        AppDelegate& delegate = f.launch();
        // Expected position is computed from the primary screen's available area, so the panel is
        // assumed to be placed on that screen.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        for (const auto style : { RecordingWindowStyle::classic, RecordingWindowStyle::mini }) {
            f.settings.setRecordingWindowStyle(style);
            f.dictation->setState(TranscriptionState::recording());
            f.settle();
            RecordingPanelWindow* panel = delegate.recordingOverlayWindow();
            QVERIFY(panel);
            QVERIFY(panel->isVisible());
            QVERIFY(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
            QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
            // Centred, lower edge 50 above the middle, at least the table's size.
            const QRect frame = panel->geometry();
            // Dereferenced without a check, so panelSize is expected to give a size for both
            // classic and mini.
            const QSize table = *PanelGeometry::panelSize(style);
            QVERIFY(frame.width() >= table.width() && frame.height() >= table.height());
            // Horizontal centres within 1 px, allowing for integer halving; with available x 0 and
            // width 1920 the panel centre must be 959 to 961.
            QVERIFY(qAbs((frame.x() + frame.width() / 2) - (available.x() + available.width() / 2))
                <= 1);
            // Lower edge 50 px above the available area's middle; with y 0 and height 1080 the
            // bottom must be at 490, give or take 1.
            QVERIFY(qAbs(frame.y() + frame.height() - (available.y() + available.height() / 2 - 50))
                <= 1);
            QVERIFY(panel->overlay()->isLevelTimerRunning());

            // Recording again replaces the panel: only one is ever up.
            f.dictation->setState(TranscriptionState::recording());
            f.settle();
            QVERIFY(delegate.recordingOverlayWindow() != panel);
            int visiblePanels = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<RecordingPanelWindow*>(widget) && widget->isVisible())
                    ++visiblePanels;
            QCOMPARE(visiblePanels, 1);
            // Idle drops the panel, so the next style starts from none.
            f.dictation->setState(TranscriptionState::idle());
            f.settle();
            QVERIFY(!delegate.recordingOverlayWindow());
        }

        // With the none style no panel is made, yet the icon still takes the recording look.
        f.settings.setRecordingWindowStyle(RecordingWindowStyle::none);
        f.dictation->setState(TranscriptionState::recording());
        f.settle();
        QVERIFY(!delegate.recordingOverlayWindow());
        QCOMPARE(delegate.iconLook(), ui::IconLook::recording);
    }

    // The buttons are found by object name, so renaming them in the panel breaks this test; each
    // click must reach the dictation exactly once.
    void panelButtonsReachTheViewModel()
    {
        Fixture f;
        f.settings.setRecordingWindowStyle(RecordingWindowStyle::mini);
        AppDelegate& delegate = f.launch();
        f.dictation->setState(TranscriptionState::recording());
        f.settle();
        RecordingPanelWindow* panel = delegate.recordingOverlayWindow();
        QVERIFY(panel);
        panel->findChild<QPushButton*>("stopButton")->click();
        panel->findChild<QPushButton*>("cancelButton")->click();
        QCOMPARE(f.dictation->stopCalls, 1);
        QCOMPARE(f.dictation->cancelCalls, 1);
    }

    // Index 1 of the model submenu is "Small (Multilingual)", per the order checked in
    // menuTreeAndItsTexts.
    void selectingAModelMovesTheMarkAndLoadsNothing()
    {
        Fixture f;
        f.settings.setSelectedModel(WhisperModelVariant::baseEn);
        AppDelegate& delegate = f.launch();
        QMenu* models = submenu(delegate.menu(), "Select Model");
        models->actions().at(1)->trigger();
        QCOMPARE(checked(models), QStringList { "Small (Multilingual)" });
        QCOMPARE(f.settings.selectedModel(), WhisperModelVariant::small);
        QCOMPARE(
            AppDelegate::shownTitle(delegate.loadModelItem()), QString("Download & Load Model"));
        QVERIFY(delegate.loadModelItem()->isEnabled());
        // Picking a model only stores it and moves the mark; a load starts only from the load
        // item.
        QCOMPARE(f.dictation->startModelLoadCalls, 0);

        // With a model in use, the pick waits: the model in use stays named and dictating.
        f.dictation->setLoaded(true, WhisperModelVariant::baseEn);
        f.settle();
        // Base then Small: the status line and record item still follow the loaded base model, not
        // the pick.
        models->actions().at(0)->trigger();
        models->actions().at(1)->trigger();
        QCOMPARE(AppDelegate::shownTitle(delegate.statusMenuItem()), QString("Base (English)"));
        QVERIFY(delegate.recordingMenuItem()->isEnabled());
        QCOMPARE(
            AppDelegate::shownTitle(delegate.loadModelItem()), QString("Download & Load Model"));
        QVERIFY(delegate.loadModelItem()->isEnabled());
        // Picking the model in use again leaves nothing to load.
        models->actions().at(0)->trigger();
        QCOMPARE(AppDelegate::shownTitle(delegate.loadModelItem()), QString("Model Loaded"));
        QVERIFY(!delegate.loadModelItem()->isEnabled());
        // Back to Small, so the stray action below meets a known mark.
        models->actions().at(1)->trigger();

        // A wrong represented object is ignored.
        QAction stray(QStringLiteral("stray"));
        stray.setData(QStringLiteral("small"));
        delegate.selectModel(&stray);
        QCOMPARE(checked(models), QStringList { "Small (Multilingual)" });
    }

    // With default settings the English entry is marked.
    void selectingALanguageMovesTheMark()
    {
        Fixture f;
        AppDelegate& delegate = f.launch();
        QMenu* languages = submenu(delegate.menu(), "Languages");
        QCOMPARE(checked(languages), QStringList { "English 🇺🇸" });
        // Captured after launch so only lines from the language pick are searched.
        LogCapture capture;
        // The last action of the languages submenu is Russian, per the list in
        // menuTreeAndItsTexts.
        languages->actions().last()->trigger();
        QCOMPARE(checked(languages), QStringList { "Russian 🇷🇺" });
        QCOMPARE(f.settings.transcriptionLanguage(), TranscriptionLanguage::russian);
        QVERIFY(delegateLines(capture).contains("[AppDelegate] Language changed to: Russian"));
        // A change made elsewhere leaves the marks alone.
        f.settings.setTranscriptionLanguage(TranscriptionLanguage::german);
        QCOMPARE(checked(languages), QStringList { "Russian 🇷🇺" });
    }

    // The tray follows a load's end at once, before anything else runs: it never names a
    // load that has ended nor keeps Start Recording greyed after a model has loaded.
    void theTrayFollowsTheEndOfALoadAtOnce_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("loaded") << true;
        QTest::newRow("failed") << false;
    }
    void theTrayFollowsTheEndOfALoadAtOnce()
    {
        // Both rows start a load with no model in use and then end it, once with a model and once
        // with an error.
        QFETCH(bool, succeeds);
        Fixture f;
        f.settings.setSelectedModel(WhisperModelVariant::small);
        AppDelegate& delegate = f.launch();
        // No model in use and a load running, so the status line reads about the load and
        // recording is disabled.
        f.dictation->setLoaded(false, std::nullopt);
        f.dictation->setLoading(true);
        f.settle();
        delegate.loadModelClicked();
        QCOMPARE(AppDelegate::shownTitle(delegate.loadModelItem()), QString("Downloading..."));
        QVERIFY(!delegate.loadModelItem()->isEnabled());
        QCOMPARE(
            AppDelegate::shownTitle(delegate.statusMenuItem()), QString("Downloading model..."));
        QVERIFY(!delegate.recordingMenuItem()->isEnabled());
        // Spied only after the load item was clicked, so only the end of this wait is counted.
        QSignalSpy finished(&delegate, &AppDelegate::modelLoadWaitFinished);
        // 1.5 s of fake time with the load still running must not end the wait; only the
        // dictation's report ends it.
        f.clock.advance(std::chrono::milliseconds(1500));
        f.settle();
        QCOMPARE(finished.count(), 0);
        f.dictation->setLoaded(
            succeeds, succeeds ? std::optional(WhisperModelVariant::small) : std::nullopt);
        // The error is reported before loading turns false, so the end of the load already sees
        // the failure.
        if (!succeeds)
            f.dictation->setLoadError(TranscriptionError::modelLoadFailed(QStringLiteral("gone")));
        f.dictation->setLoading(false);
        // Checked with no settle in between: the wait ends within the setLoading(false) call
        // itself.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(AppDelegate::shownTitle(delegate.loadModelItem()),
            succeeds ? QString("Model Loaded") : QString("Download & Load Model"));
        // A failed load leaves the load item enabled for another try; a successful one disables
        // it.
        QCOMPARE(delegate.loadModelItem()->isEnabled(), !succeeds);
        QCOMPARE(AppDelegate::shownTitle(delegate.statusMenuItem()),
            succeeds ? QString("Small (Multilingual)") : QString("Load failed"));
        QCOMPARE(delegate.recordingMenuItem()->isEnabled(), succeeds);
        // Nothing later takes it back.
        f.settle();
        f.clock.advance(std::chrono::milliseconds(1000));
        f.settle();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(AppDelegate::shownTitle(delegate.statusMenuItem()),
            succeeds ? QString("Small (Multilingual)") : QString("Load failed"));
        QCOMPARE(delegate.recordingMenuItem()->isEnabled(), succeeds);
    }

    // Another model finishes loading while the user dictates: the tray keeps the recording's
    // (and then the transcription's) look, and shows the new model once the dictation ends.
    void aLoadEndingDuringADictationKeepsItsLook_data()
    {
        QTest::addColumn<TranscriptionState>("during");
        QTest::newRow("recording") << TranscriptionState::recording();
        QTest::newRow("processing") << TranscriptionState::processing();
    }
    // The load is started before the dictation begins, and ends while it is recording or
    // processing.
    void aLoadEndingDuringADictationKeepsItsLook()
    {
        QFETCH(TranscriptionState, during);
        Fixture f;
        f.settings.setRecordingWindowStyle(RecordingWindowStyle::classic);
        AppDelegate& delegate = f.launch();
        f.settings.setSelectedModel(WhisperModelVariant::small);
        delegate.loadModelClicked();
        f.settle();
        f.dictation->setState(TranscriptionState::recording());
        if (during.isProcessing()) f.dictation->setState(during);
        f.settle();
        // A snapshot of the dictation's look, taken before the load ends, to compare against
        // afterwards.
        const int look = int(delegate.iconLook());
        const QString status = AppDelegate::shownTitle(delegate.statusMenuItem());
        const QString item = AppDelegate::shownTitle(delegate.recordingMenuItem());
        const bool enabled = delegate.recordingMenuItem()->isEnabled();
        QCOMPARE(
            look, int(during.isRecording() ? ui::IconLook::recording : ui::IconLook::processing));

        // The load ends with the selected model loaded; only the load item may change while the
        // dictation runs.
        f.dictation->setLoaded(true, WhisperModelVariant::small);
        f.dictation->setLoading(false);
        f.settle();
        QCOMPARE(int(delegate.iconLook()), look);
        QCOMPARE(AppDelegate::shownTitle(delegate.statusMenuItem()), status);
        QCOMPARE(AppDelegate::shownTitle(delegate.recordingMenuItem()), item);
        QCOMPARE(delegate.recordingMenuItem()->isEnabled(), enabled);
        QCOMPARE(AppDelegate::shownTitle(delegate.loadModelItem()), QString("Model Loaded"));

        TranscriptionResult result;
        result.text = QStringLiteral("hello");
        // Finishing the dictation is what lets the idle look and the new model's name through.
        f.dictation->setState(TranscriptionState::completed(result));
        f.settle();
        QCOMPARE(int(delegate.iconLook()), int(ui::IconLook::idle));
        QCOMPARE(
            AppDelegate::shownTitle(delegate.statusMenuItem()), QString("Small (Multilingual)"));
        QVERIFY(delegate.recordingMenuItem()->isEnabled());
    }

    // The payload of the start-download event is put in a QVariant; only a WhisperModelVariant
    // payload is expected to change the selection, while no payload or the model's text leaves it
    // at base.
    void startModelDownloadRequest_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<WhisperModelVariant>("selected");
        QTest::newRow("a variant") << QVariant::fromValue(WhisperModelVariant::largev3Turbo)
                                   << WhisperModelVariant::largev3Turbo;
        QTest::newRow("no object") << QVariant() << WhisperModelVariant::base;
        QTest::newRow("its raw value as text")
            << QVariant(QStringLiteral("large-v3-turbo")) << WhisperModelVariant::base;
    }
    void startModelDownloadRequest()
    {
        QFETCH(QVariant, object);
        QFETCH(WhisperModelVariant, selected);
        Fixture f;
        AppDelegate& delegate = f.launch();
        // Effects are checked straight after posting, with no settle.
        f.page.events.post(AppEvents::startModelDownload, object);
        QCOMPARE(f.settings.selectedModel(), selected);
        // Every row, including those whose payload is not a variant, is expected to start exactly
        // one load.
        QCOMPARE(f.dictation->startModelLoadCalls, 1);
        // The model in use stays named while the requested one downloads.
        QCOMPARE(AppDelegate::shownTitle(delegate.statusMenuItem()), QString("Base (English)"));
        QCOMPARE(AppDelegate::shownTitle(delegate.loadModelItem()), QString("Downloading..."));
        QVERIFY(!delegate.loadModelItem()->isEnabled());
    }

    // During a load with no model in use the status line says what happens: a model on disk
    // loads, one that is not there downloads.
    void aLoadWithoutAModelSaysWhetherItDownloads_data()
    {
        QTest::addColumn<bool>("fetching");
        QTest::newRow("download") << true;
        QTest::newRow("from disk") << false;
    }
    // The fetching flag decides the wording: true names a download, false a load from disk.
    void aLoadWithoutAModelSaysWhetherItDownloads()
    {
        QFETCH(bool, fetching);
        Fixture f;
        f.settings.setSelectedModel(WhisperModelVariant::small);
        AppDelegate& delegate = f.launch();
        // No model in use, so nothing else takes the status line while the load runs.
        f.dictation->setLoaded(false, std::nullopt);
        f.dictation->setLoadingModel(WhisperModelVariant::small, fetching);
        delegate.loadModelClicked();
        f.settle();
        QCOMPARE(AppDelegate::shownTitle(delegate.statusMenuItem()),
            fetching ? QString("Downloading model...") : QString("Loading model..."));
        QCOMPARE(AppDelegate::shownTitle(delegate.loadModelItem()),
            fetching ? QString("Downloading...") : QString("Loading..."));
        // While the load runs, the load item and the record item are both disabled in both rows.
        QVERIFY(!delegate.loadModelItem()->isEnabled());
        QVERIFY(!delegate.recordingMenuItem()->isEnabled());
    }

    // Only a Trigger activation of the tray icon opens the main window; Context and Unknown leave
    // it unmade.
    void mainWindowIsMadeOnceAndKept()
    {
        Fixture f;
        AppDelegate& delegate = f.launch();
        delegate.statusBarButtonClicked(QSystemTrayIcon::Context);
        delegate.statusBarButtonClicked(QSystemTrayIcon::Unknown);
        QVERIFY(!delegate.mainAppWindow());
        delegate.statusBarButtonClicked(QSystemTrayIcon::Trigger);
        MainAppWindow* window = delegate.mainAppWindow();
        QVERIFY(window && window->isVisible());
        // The first show uses an 800 by 600 size with a 700 by 500 minimum.
        QCOMPARE(window->size(), QSize(800, 600));
        QCOMPARE(window->minimumSize(), QSize(700, 500));
        // A section chosen before closing is expected to still be selected after reopening, which
        // shows the same view was reused.
        window->mainAppView()->setSelectedSection(NavigationSection::history);
        window->close();
        QVERIFY(!window->isVisible());
        // Reopening goes through the menu action and must return the same window object, not a new
        // one.
        delegate.showMainAppWindowAction();
        QCOMPARE(delegate.mainAppWindow(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->mainAppView()->selectedSection(), NavigationSection::history);
    }

    // With no tray host the app would have no way in: the main window opens at start-up,
    // and the status icon is still set up for a tray that starts later.
    void noTrayShowsTheMainWindow()
    {
        // The tray probe reports no tray, which the delegate is expected to handle by showing the
        // main window at start-up.
        Fixture f;
        f.trayAvailable = false;
        LogCapture capture;
        AppDelegate& delegate = f.launch();
        QVERIFY(delegate.mainAppWindow() && delegate.mainAppWindow()->isVisible());
        QVERIFY(delegateLines(capture).contains(
            "[AppDelegate] No system tray available: showing the main window; the status icon "
            "appears when a tray starts"));
        QVERIFY(delegate.statusItem());

        // A second fixture with the default tray shows no main window at start-up, so the window
        // above comes from the missing tray.
        Fixture withTray;
        QVERIFY(!withTray.launch().mainAppWindow());
    }

    // Without a view model, asking for either window makes none.
    void noViewModelMeansNoWindows()
    {
        Fixture f;
        f.withViewModel = false;
        AppDelegate& delegate = f.launch();
        delegate.showMainAppWindow();
        delegate.showRecordingOverlay();
        QVERIFY(!delegate.mainAppWindow());
        QVERIFY(!delegate.recordingOverlayWindow());
        // No check follows: the test passes as long as toggling without a view model returns.
        delegate.toggleRecordingMenuAction();
    }

    // Menu actions are reached by their positions in the top-level menu: 1 for the update check
    // and 11 for Settings.
    void menuActionsReachTheirTargets()
    {
        Fixture f;
        AppDelegate& delegate = f.launch();
        QMenu* menu = delegate.menu();
        menu->actions().at(1)->trigger();
        QCOMPARE(f.userUpdateChecks, 1);
        delegate.recordingMenuItem()->trigger();
        QCOMPARE(f.dictation->toggleCalls, 1);
        menu->actions().at(11)->trigger();
        QVERIFY(delegate.settingsWindow() && delegate.settingsWindow()->isVisible());
    }

    // Denied and restricted are expected to behave the same: one alert, one settings pane opened.
    void deniedMicrophoneAlertsOnce_data()
    {
        QTest::addColumn<int>("authorization");
        QTest::newRow("denied") << int(platform::PermissionsBackend::kDenied);
        QTest::newRow("restricted") << int(platform::PermissionsBackend::kRestricted);
    }
    void deniedMicrophoneAlertsOnce()
    {
        QFETCH(int, authorization);
        Fixture f;
        f.permissions.authorization = authorization;
        // The real alert, answered a moment after it shows.
        PromptSheet prompts;
        f.prompter.forward = &prompts;
        connect(&prompts, &PromptSheet::shown, this,
            [](QWidget* box) { lateanswer::click(box, "Open Sound Settings"); });
        AppDelegate& delegate = f.make();
        bool checked = false;
        // The lambda runs when the permission task finishes; QTRY_VERIFY_WITH_TIMEOUT spins the
        // event loop for up to 5 s waiting for it.
        QCoro::connect(delegate.checkPermissions(), this, [&] { checked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(checked, 5000);
        QCOMPARE(f.prompter.alerts.size(), 1);
        const platform::Alert& alert = f.prompter.alerts.first();
        QCOMPARE(alert.messageText, QString("Microphone Permission Required"));
        QCOMPARE(alert.informativeText,
            QString("Quillmar needs microphone access to work properly. Please allow it in the "
                    "desktop's sound settings."));
        // cancelButton 1 points at "Later", the second of the two buttons.
        QCOMPARE(alert.buttons, QStringList({ "Open Sound Settings", "Later" }));
        QCOMPARE(alert.cancelButton, 1);
        // Choosing "Open Sound Settings" opens exactly one pane, the microphone one.
        QCOMPARE(f.permissions.opened.size(), 1);
        QVERIFY(f.permissions.opened.first() == platform::SettingsPane::microphone);
        // The flag is read back through the defaults store under the delegate's key; a missing
        // value counts as false.
        QVERIFY(f.store.boolean(AppDelegate::hasShownMicrophoneAlertKey).value_or(false));

        // The next launch finds it shown already.
        LogCapture capture;
        // A second check on the same store behaves like a later launch: the stored flag suppresses
        // a new alert while the report still says not fully granted.
        QCoro::waitFor(delegate.checkPermissions());
        QCOMPARE(f.prompter.alerts.size(), 1);
        QVERIFY(delegateLines(capture).contains("[AppDelegate] Fully granted: false"));
    }

    void undecidedMicrophoneIsAskedWithoutAlert()
    {
        Fixture f;
        // An undecided microphone and an untrusted accessibility state lead to the system dialog
        // and the trust prompt, once each, and never to the app's own alert.
        f.permissions.authorization = platform::PermissionsBackend::kNotDetermined;
        f.permissions.trusted = false;
        AppDelegate& delegate = f.make();
        LogCapture capture;
        QCoro::waitFor(delegate.checkPermissions());
        QCOMPARE(f.permissions.dialogsShown.load(), 1);
        QCOMPARE(f.permissions.trustPrompts.load(), 1);
        QVERIFY(f.prompter.alerts.isEmpty());
        const QStringList lines = delegateLines(capture);
        QVERIFY(
            lines.contains("[AppDelegate] Accessibility not granted - showing instructions..."));
        QVERIFY(lines.contains("[AppDelegate] Microphone permission granted: false"));
        // The user's answer is what the platform reports from then on.
        QVERIFY(lines.contains(
            "[AppDelegate] Final permission status - Mic: denied, Accessibility: false"));
    }

    // Under the fixture's default backend state, the check finds the microphone authorized and the
    // trust prompt is never shown.
    void grantedPermissionsAreReported()
    {
        Fixture f;
        AppDelegate& delegate = f.make();
        LogCapture capture;
        QCoro::waitFor(delegate.checkPermissions());
        const QStringList lines = delegateLines(capture);
        QVERIFY(lines.contains("[AppDelegate] Microphone permission already authorized"));
        QVERIFY(lines.contains("[AppDelegate] Fully granted: true"));
        QCOMPARE(f.permissions.trustPrompts.load(), 0);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestAppDelegate)

#include "tst_appdelegate.moc"
