/*
 * Checks that the texts a Linux user reads contain none of the kForeign words, and that texts
 * naming a shortcut name the one now stored. The places checked are the main window's pages and
 * sheets, the settings tabs, the tray menu, the recording overlays, notifications and audio-check
 * findings. readableTexts walks a widget tree and gathers every visible string, foreignTexts keeps
 * those matching kForeign, and the verify macro fails with all of them listed. The later tests
 * change or clear the main and cancel shortcuts through fixtures or the real dictation rig. They
 * then compare page texts and overlay key caps, which must follow at once without the page or
 * overlay being rebuilt.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "audio/AudioDiagnosticService.h"
#include "desktop/LinuxWording.h"
#include "dictation/TranscriptionViewModelControl.h"
#include "desktop/Permissions.h"
#include "support/DictationRig.h"
#include "support/FakeFileRevealer.h"
#include "support/FakePermissionsBackend.h"
#include "support/PageFixture.h"
#include "support/SettingsWindowRig.h"
#include "support/WidgetTestMain.h"
#include "ui/app/AppDelegate.h"
#include "ui/kit/EditorSheet.h"
#include "ui/kit/KeyboardKey.h"
#include "ui/overlay/RecordingOverlayView.h"
#include "ui/pages/history/TranscriptionDetailsSheet.h"
#include "ui/pages/home/HomeView.h"
#include "ui/pages/home/RecordingInfoCard.h"
#include "ui/pages/home/InfoRow.h"
#include "ui/pages/shortcuts/QuickPhrasesView.h"
#include "ui/pages/stats/StatisticsView.h"
#include "ui/pages/vocabulary/DictionaryView.h"
#include "ui/pages/vocabulary/EditDictionaryWordSheet.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/SettingsView.h"

namespace {

// Words of another desktop that a Linux user must never read.
const QRegularExpression kForeign(
    QStringLiteral("Mac|mackbook|Dock|menu bar|System Settings|Accessibility|⌃|⇧|⌘"));

// Appends the menu's title, then each action's text and tooltip, descending into a submenu right
// after the action that owns it, so nested entries follow their parent. Separators and missing
// tooltips add empty strings here. readableTexts strips them, and when addMenu is called directly
// they cannot match kForeign anyway.
void addMenu(QStringList& texts, const QMenu* menu)
{
    texts << menu->title();
    for (const QAction* action : menu->actions()) {
        texts << action->text() << action->toolTip();
        if (action->menu()) addMenu(texts, action->menu());
    }
}

// Everything a person can read in the widget and its children: texts, titles, tooltips,
// placeholders, list and combo items, tab titles, actions and menus.
QStringList readableTexts(const QWidget* root)
{
    // The root goes first and findChildren is recursive, so the root's own title and tooltip are
    // read along with every descendant, hidden or not.
    QStringList texts;
    QList<const QWidget*> widgets { root };
    for (const QWidget* child : root->findChildren<QWidget*>())
        widgets << child;
    // std::as_const keeps the range-for from detaching the list.
    for (const QWidget* widget : std::as_const(widgets)) {
        texts << widget->windowTitle() << widget->toolTip() << widget->statusTip();
        // The casts are separate ifs rather than else-if, so a widget that matches several types
        // gives every kind of text it has.
        if (const auto* label = qobject_cast<const QLabel*>(widget)) texts << label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        if (const auto* line = qobject_cast<const QLineEdit*>(widget))
            texts << line->placeholderText();
        if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
            texts << edit->placeholderText();
        if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
            texts << edit->placeholderText();
        if (const auto* group = qobject_cast<const QGroupBox*>(widget)) texts << group->title();
        if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        if (const auto* list = qobject_cast<const QListWidget*>(widget))
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text() << list->item(i)->toolTip();
        if (const auto* tabs = qobject_cast<const QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i) << tabs->tabToolTip(i);
        // A QMenu child is walked with addMenu for its title and submenus, and the loop below
        // reads its actions again. The duplicates do no harm to a substring check.
        if (const auto* menu = qobject_cast<const QMenu*>(widget)) addMenu(texts, menu);
        // Actions attached to any widget, not only menus, are read too, since their text and
        // tooltip can reach the user.
        for (const QAction* action : widget->actions())
            texts << action->text() << action->toolTip();
    }
    // A null QString compares equal to an empty one, so this drops both. Only text a person could
    // see is left, and list contains() checks in the tests are not padded with blanks.
    texts.removeAll(QString());
    return texts;
}

QStringList foreignTexts(const QStringList& texts)
{
    // The whole offending string is kept, not just the matched word, so a failure shows its
    // context. Order follows the input.
    QStringList found;
    for (const QString& text : texts)
        if (text.contains(kForeign)) found << text;
    return found;
}

// This is a macro so that QVERIFY2's early return leaves the test slot itself, and do/while(false)
// makes it one statement. A failure prints every foreign text joined with " | ".
#define QUILLMAR_VERIFY_LINUX_WORDS(texts)                                                         \
    do {                                                                                           \
        const QStringList foreign = foreignTexts(texts);                                           \
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QStringLiteral(" | "))));              \
    } while (false)

// A finished dictation with text, duration 2 and an audio file URL under folder. pagesAndSheets
// passes "/" only to fill its history, while the details sheet gets a temporary directory that
// exists.
TranscriptionResult recordWithAudio(const QString& folder)
{
    TranscriptionResult result;
    result.text = QStringLiteral("hello there");
    result.duration = 2;
    result.audioFileURL = QUrl::fromLocalFile(folder + QStringLiteral("/take.wav"));
    return result;
}

// The texts of the page's "add" sheet, opened on the page the view shows for the section.
// None when the page or its sheet is missing.
template <class Page>
std::optional<QStringList> addSheetTexts(MainAppView& view, NavigationSection section)
{
    // Selecting the section makes the view show its page. If that page is not a Page, the cast
    // gives null and the result is nullopt.
    view.setSelectedSection(section);
    auto* page = qobject_cast<Page*>(view.currentPage());
    if (!page) return std::nullopt;
    // The sheet is read only after showAddSheet. A null sheet() means the page opened none, which
    // also gives nullopt.
    page->showAddSheet();
    if (!page->sheet()) return std::nullopt;
    return readableTexts(page->sheet());
}

// Alt+F9 as recorded in place of the default.
const platform::KeyCombination kRecorded { 101, platform::KeyCombination::optionKey };
// Ctrl+F10 as recorded in place of Escape.
const platform::KeyCombination kRecordedCancel { 109, platform::KeyCombination::controlKey };

// The key caps the overlay shows now, in layout order.
QStringList keyCaps(const RecordingOverlayView& overlay)
{
    // The list is empty when the overlay has no content widget, which the tests read as no caps
    // shown. Otherwise every KeyboardKey below it is read, however deeply nested.
    QStringList caps;
    if (overlay.content())
        for (const auto* key : overlay.content()->findChildren<KeyboardKey*>())
            caps << key->text();
    return caps;
}

} // namespace

// Registers the optional shortcut type so a QTest data column and QFETCH can carry it, including
// the empty optional of the "cleared" row.
Q_DECLARE_METATYPE(std::optional<platform::KeyCombination>)

class TestLinuxWording : public QObject
{
    Q_OBJECT
private slots:
    // Every page of the main window, empty and with a dictation in its history, and the
    // sheets they open.
    void pagesAndSheets()
    {
        PageFixture fixture;
        // The fake dictation is marked loaded with the base model before the view is built, so the
        // pages are read as a loaded dictation shows them.
        fixture.dictation.setLoaded(true, WhisperModelVariant::base);
        MainAppView view(fixture.services(), fixture.dictation);
        // The first pass reads every section with an empty history and the second after one entry
        // is set. The view is not rebuilt between passes.
        for (const bool withHistory : { false, true }) {
            if (withHistory) fixture.dictation.setTranscriptionHistory({ recordWithAudio("/") });
            for (const NavigationSection section : allNavigationSections()) {
                view.setSelectedSection(section);
                QUILLMAR_VERIFY_LINUX_WORDS(readableTexts(&view));
            }
        }
        // Each add sheet is opened through its own page. Both must exist before their texts are
        // checked together.
        const auto words = addSheetTexts<DictionaryView>(view, NavigationSection::dictionary);
        const auto phrases = addSheetTexts<QuickPhrasesView>(view, NavigationSection::quickPhrases);
        QVERIFY(words && phrases);
        QUILLMAR_VERIFY_LINUX_WORDS(*words + *phrases);
        // The edit sheet, on a correction, shows the sound-alike field's example too.
        DictionaryWord correction;
        correction.word = QStringLiteral("Kubernetes");
        correction.soundsLike = QStringLiteral("cooper netties");
        correction.isCorrection = true;
        // This sheet is built directly on a correction with soundsLike filled, which a page's add
        // sheet does not give.
        EditDictionaryWordSheet edit(correction, {});
        QUILLMAR_VERIFY_LINUX_WORDS(readableTexts(&edit));

        // A real temporary folder holds the audio path and is passed as the recordings folder. The
        // sheet must offer its reveal button, so that button's wording is part of the check.
        QTemporaryDir recordings;
        FakeFileRevealer revealer;
        TranscriptionDetailsSheet details(
            recordWithAudio(recordings.path()), revealer, recordings.path());
        QVERIFY(details.showInFinderButton());
        QUILLMAR_VERIFY_LINUX_WORDS(readableTexts(&details));
    }

    void settingsWindowTabs()
    {
        PageFixture fixture;
        SettingsWindowRig rig(fixture);
        SettingsView window(rig.services());
        // At least one tab is required, or the loop below would check nothing.
        QVERIFY(window.tabs()->count() > 0);
        for (int i = 0; i < window.tabs()->count(); ++i) {
            // readableTexts reads hidden tabs too. Making each tab current in turn catches widgets
            // that are only built or relabelled when their tab is shown.
            window.tabs()->setCurrentIndex(i);
            QUILLMAR_VERIFY_LINUX_WORDS(readableTexts(&window));
        }
    }

    void trayMenuAndOverlays()
    {
        PageFixture fixture;
        FakePermissionsBackend permissions;
        Permissions permissionChecks { permissions };
        // It stays null until the delegate calls the factory below, which stores the fake it
        // creates here so the test can drive its state later.
        FakeDictationControl* dictation = nullptr;
        AppDelegate delegate({ fixture.services(), permissionChecks,
            [&]() -> std::unique_ptr<DictationControl> {
                auto made = std::make_unique<FakeDictationControl>();
                dictation = made.get();
                dictation->setLoaded(true, WhisperModelVariant::base);
                return made;
            },
            [](const QString&) {}, [] {}, []() -> QCoro::Task<> { co_return; },
            [] { return nullptr; }, false, [] { return true; } });
        // The menu appears only after launch work has run, hence the retrying check.
        delegate.applicationDidFinishLaunching();
        QTRY_VERIFY(delegate.menu());
        for (const TranscriptionState& state :
            { TranscriptionState::idle(), TranscriptionState::recording() }) {
            // Both idle and recording states are read. The short wait lets the delegate relabel
            // the menu before it is read.
            dictation->setState(state);
            QTest::qWait(20);
            QStringList texts;
            addMenu(texts, delegate.menu());
            QUILLMAR_VERIFY_LINUX_WORDS(texts);
        }
        // A fresh overlay is built after each style is set, so both the classic and the mini
        // layout are read, each on the delegate's dictation.
        for (const auto style : { RecordingWindowStyle::classic, RecordingWindowStyle::mini }) {
            fixture.settings.setRecordingWindowStyle(style);
            RecordingOverlayView overlay(
                *dictation, fixture.settings, fixture.clock, [] {}, [] {});
            QUILLMAR_VERIFY_LINUX_WORDS(readableTexts(&overlay));
        }
    }

    // What the dictation says in notifications, and the audio check's findings, in every
    // permission state.
    void notificationsAndFindings()
    {
        DictationRig rig;
        // Starting the load leaves one pending recognizer. Finishing it makes the model ready and
        // posts the ready notification.
        rig.vm->startModelLoad();
        QTRY_COMPARE(rig.recognizers.pending(), 1);
        rig.recognizers.finish(0);
        QTRY_VERIFY(rig.vm->isReady());
        // With microphone authorization denied, starting dictation fails on the microphone. This
        // posts a second notification and leaves the state in error.
        rig.permissions.authorization = FakePermissionsBackend::kDenied;
        rig.start();
        QStringList texts;
        for (const auto& posted : std::as_const(rig.notificationCenter.posted))
            texts << posted.title << posted.body;
        // Two notifications, each giving a title and a body, make four texts.
        QCOMPARE(texts.size(), 4); // ready, then the microphone
        // errorValue() is dereferenced without a check, so the state must still be the microphone
        // error at this point.
        texts << rig.vm->state().errorValue()->errorDescription();
        using Status = Permissions::MicrophoneStatus;
        // Every microphone status is checked, with false as the second field. Statuses that yield
        // no issue add nothing.
        for (const Status status :
            { Status::notDetermined, Status::denied, Status::restricted, Status::authorized })
            for (const auto& issue : AudioDiagnosticService::checkPermissions({ status, false }))
                texts << issue.title() << issue.description() << issue.remediation();
        using Engine = AudioDiagnosticResult::AudioEngineStatus;
        // Three engine failures, one carrying the sample reason "busy", so reason text is mixed
        // into the findings.
        for (const auto& status : { Engine::invalidInputFormat(), Engine::cannotCreate(),
                 Engine::cannotStart(QStringLiteral("busy")) })
            for (const auto& issue : AudioDiagnosticService::checkEngine(status))
                texts << issue.title() << issue.description() << issue.remediation();
        using Capture = AudioDiagnosticResult::CaptureTestResult;
        // One successful capture and two failing ones. Each finding adds its title, description
        // and remediation.
        for (const auto& result : { Capture::success(-70, -50), Capture::noAudioCaptured(),
                 Capture::failed(QStringLiteral("busy")) })
            for (const auto& issue : AudioDiagnosticService::checkCapture(result))
                texts << issue.title() << issue.description() << issue.remediation();
        QUILLMAR_VERIFY_LINUX_WORDS(texts);
    }

    // The table itself: each entry changes the text, and no Linux wording is foreign.
    void tableGivesLinuxWords()
    {
        // Every entry must actually change its original, and its Linux text must avoid kForeign. A
        // failure names the offending entry.
        for (const auto& entry : LinuxWording::table()) {
            QVERIFY2(entry.original != entry.linuxText, qPrintable(entry.original.toString()));
            QVERIFY2(!entry.linuxText.toString().contains(kForeign),
                qPrintable(entry.linuxText.toString()));
        }
        // The original with the symbol keys is mapped to its Linux wording, with kRecorded's name
        // in place of the shortcut.
        QCOMPARE(LinuxWording::text(u"Press ⌃⇧Space to start recording", kRecorded),
            QString("Press Alt+F9 to start recording"));
    }

    // The shortcut the user recorded is the one the texts name, and the Home row says what
    // pressing it does in the mode set.
    void textsNameTheShortcutAsSet()
    {
        PageFixture fixture;
        fixture.dictation.setLoaded(true, WhisperModelVariant::base);
        HomeView home(fixture.dictation, fixture.devices, fixture.settings, fixture.pasteboard,
            fixture.audioCheck);
        // The shortcut is set after HomeView exists, so the page must relabel itself. Both the
        // prompt and the empty-history line must name Alt+F9.
        fixture.dictation.setMainShortcut(kRecorded);
        const QStringList texts = readableTexts(&home);
        QVERIFY(texts.contains("Press Alt+F9 to start recording"));
        QVERIFY(texts.contains("No transcriptions yet. Press Alt+F9 to record."));
        RecordingInfoCard* card = home.recordingInfoCard();
        // Row 1 of the card gives the shortcut and what a press does. Switching the recording mode
        // setting alone must change it from toggle to hold to talk.
        QCOMPARE(card->row(1)->value(), QString("Alt+F9 (press to toggle)"));
        fixture.settings.setRecordingMode(RecordingMode::pushToTalk);
        QCOMPARE(card->row(1)->value(), QString("Alt+F9 (hold to talk)"));

        // StatisticsView is handed the shortcut through setShortcut rather than reading it from
        // the dictation.
        StatisticsView stats(fixture.statistics);
        stats.setShortcut(kRecorded);
        QVERIFY(readableTexts(&stats).contains(
            "Press Alt+F9 to record your first transcription and start tracking your stats."));

        // This view is built after the change, so its history page must name Alt+F9 from the
        // start.
        MainAppView view(fixture.services(), fixture.dictation);
        view.setSelectedSection(NavigationSection::history);
        QVERIFY(readableTexts(&view).contains("Press Alt+F9 to record your first transcription"));

        fixture.settings.setRecordingWindowStyle(RecordingWindowStyle::mini);
        RecordingOverlayView overlay(
            fixture.dictation, fixture.settings, fixture.clock, [] {}, [] {});
        QStringList caps;
        // Every QLabel in the mini overlay is read. The shortcut is split into one cap per key, so
        // Alt and F9 must appear as separate texts.
        for (const auto* label : overlay.findChildren<QLabel*>())
            caps << label->text();
        QVERIFY2(caps.contains("Alt") && caps.contains("F9"), qPrintable(caps.join(',')));
    }

    // The real dictation names the stored shortcut in its "Ready" notification; a cleared one
    // is grabbed by nothing, so the text says none is set instead of naming the default.
    void readyNotificationNamesTheStoredShortcut_data()
    {
        QTest::addColumn<std::optional<platform::KeyCombination>>("shortcut");
        QTest::addColumn<QString>("body");
        // The recorded row names Alt+F9. The cleared row, an empty optional, must say no shortcut
        // is set and point to the tray menu instead.
        QTest::newRow("recorded") << std::optional(kRecorded)
                                  << "Speech model loaded. Press Alt+F9 to start recording.";
        QTest::newRow("cleared")
            << std::optional<platform::KeyCombination>()
            << "Speech model loaded. No shortcut is set: use Start Recording in the tray menu.";
    }
    void readyNotificationNamesTheStoredShortcut()
    {
        QFETCH(std::optional<platform::KeyCombination>, shortcut);
        QFETCH(QString, body);
        DictationRig rig;
        // The combination is stored in the pushToTalk slot before the load starts, so the ready
        // notification posted when loading finishes reads it.
        rig.shortcuts.setCombination(shortcut, HotkeyService::pushToTalk);
        rig.vm->startModelLoad();
        QTRY_COMPARE(rig.recognizers.pending(), 1);
        rig.recognizers.finish(0);
        QTRY_VERIFY(!rig.notificationCenter.posted.isEmpty());
        // Only the last notification is compared; here it is the ready one.
        QCOMPARE(rig.notificationCenter.posted.last().body, body);
    }

    // The same through the real dictation: the stored shortcuts, re-recorded and cleared as
    // the recorder stores them, reach the overlay's caps while it is up.
    void overlayCapsFollowTheStoredShortcuts()
    {
        DictationRig rig;
        // The view model moves into the control, so rig.vm is empty after this line. Later changes
        // go through rig.shortcuts, the store the recorder writes.
        TranscriptionViewModelControl control(std::move(rig.vm), *rig.devices);
        rig.settings.setRecordingWindowStyle(RecordingWindowStyle::mini);
        RecordingOverlayView overlay(
            control, rig.settings, rig.clock, [] {}, [] {});
        // The defaults give four caps: Ctrl, Shift and Space for the main shortcut and Esc for
        // cancel.
        QCOMPARE(keyCaps(overlay), (QStringList { "Ctrl", "Shift", "Space", "Esc" }));
        // Storing Ctrl+F10 for cancel swaps the one Esc cap for two, making five caps.
        rig.shortcuts.setCombination(kRecordedCancel, HotkeyService::cancelRecording);
        QCOMPARE(keyCaps(overlay), (QStringList { "Ctrl", "Shift", "Space", "Ctrl", "F10" }));
        // Clearing the pushToTalk slot must clear the control's main shortcut and drop its three
        // caps, leaving only the two cancel caps.
        rig.shortcuts.setCombination(std::nullopt, HotkeyService::pushToTalk);
        QVERIFY(!control.mainShortcut());
        QCOMPARE(keyCaps(overlay), (QStringList { "Ctrl", "F10" }));
    }

    // Every text that names the shortcut has words for a cleared one.
    void everyShortcutTextSaysWhenNoneIsSet()
    {
        for (const auto& entry : LinuxWording::table()) {
            // Only entries whose Linux text has the {shortcut} placeholder are checked.
            if (!entry.linuxText.contains(u"{shortcut}")) continue;
            const QString none = LinuxWording::text(entry.original, std::nullopt);
            // Any leftover brace would be an unfilled placeholder. The text for no shortcut must
            // also avoid kForeign and say "no shortcut" in any letter case.
            QVERIFY2(!none.contains(u'{') && !none.contains(kForeign), qPrintable(none));
            QVERIFY2(none.contains("no shortcut", Qt::CaseInsensitive), qPrintable(none));
        }
    }

    // A shortcut re-recorded or cleared while a page is shown is the one its texts name at
    // once, without the page being built again.
    void shownPagesFollowTheShortcut_data()
    {
        QTest::addColumn<NavigationSection>("section");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("cleared");
        // Each row gives a page's exact text with Alt+F9 and its exact text once the shortcut is
        // cleared.
        QTest::newRow("home") << NavigationSection::home << "Press Alt+F9 to start recording"
                              << "No shortcut set: use Start Recording to begin";
        QTest::newRow("history") << NavigationSection::history
                                 << "Press Alt+F9 to record your first transcription"
                                 << "No shortcut set: use Start Recording to record your first "
                                    "transcription";
        QTest::newRow("stats") << NavigationSection::statistics
                               << "Press Alt+F9 to record your first transcription and start "
                                  "tracking your stats."
                               << "No shortcut set: use Start Recording to record your first "
                                  "transcription and start tracking your stats.";
    }
    void shownPagesFollowTheShortcut()
    {
        QFETCH(NavigationSection, section);
        QFETCH(QString, recorded);
        QFETCH(QString, cleared);
        PageFixture fixture;
        fixture.dictation.setLoaded(true, WhisperModelVariant::base);
        MainAppView view(fixture.services(), fixture.dictation);
        view.setSelectedSection(section);
        // The page pointer is kept to prove later that changing the shortcut does not replace the
        // page.
        const QWidget* page = view.currentPage();
        // The default is looked for in the joined texts, since it may sit inside a longer
        // sentence.
        QVERIFY(readableTexts(&view).join('\n').contains("Ctrl+Shift+Space"));

        // After the change the same page must show the recorded text, and the old default must be
        // gone from every text.
        fixture.dictation.setMainShortcut(kRecorded);
        QCOMPARE(view.currentPage(), page);
        QStringList texts = readableTexts(&view);
        QVERIFY2(texts.contains(recorded), qPrintable(texts.join(" | ")));
        QVERIFY(!texts.join('\n').contains("Ctrl+Shift+Space"));

        // Once cleared, the page must give the cleared wording. Neither Alt+F9 nor the default may
        // remain anywhere.
        fixture.dictation.setMainShortcut(std::nullopt);
        texts = readableTexts(&view);
        QVERIFY2(texts.contains(cleared), qPrintable(texts.join(" | ")));
        QVERIFY2(!texts.join('\n').contains("Alt+F9"), qPrintable(texts.join(" | ")));
        QVERIFY(!texts.join('\n').contains("Ctrl+Shift+Space"));
    }

    // The overlays' caps name both shortcuts as set: the cancel cap is no fixed "esc", and a
    // shortcut changed while the panel is up is shown at once; a cleared one has no cap.
    void overlayCapsNameTheShortcutsAsSet_data()
    {
        QTest::addColumn<RecordingWindowStyle>("style");
        QTest::newRow("classic") << RecordingWindowStyle::classic;
        QTest::newRow("mini") << RecordingWindowStyle::mini;
    }
    void overlayCapsNameTheShortcutsAsSet()
    {
        QFETCH(RecordingWindowStyle, style);
        PageFixture fixture;
        // The style is set before the overlay is built. The fixture's dictation starts on the
        // defaults, shown as four caps.
        fixture.settings.setRecordingWindowStyle(style);
        RecordingOverlayView overlay(
            fixture.dictation, fixture.settings, fixture.clock, [] {}, [] {});
        QCOMPARE(keyCaps(overlay), (QStringList { "Ctrl", "Shift", "Space", "Esc" }));

        // Cancel changes first, then main, so each step moves one group. That gives three main
        // caps plus two for Ctrl+F10, then Alt and F9 plus the same two.
        fixture.dictation.setCancelShortcut(kRecordedCancel);
        QCOMPARE(keyCaps(overlay), (QStringList { "Ctrl", "Shift", "Space", "Ctrl", "F10" }));
        fixture.dictation.setMainShortcut(kRecorded);
        QCOMPARE(keyCaps(overlay), (QStringList { "Alt", "F9", "Ctrl", "F10" }));

        // Clearing a shortcut removes its caps entirely. With both cleared, no cap is left.
        fixture.dictation.setCancelShortcut(std::nullopt);
        QCOMPARE(keyCaps(overlay), (QStringList { "Alt", "F9" }));
        fixture.dictation.setMainShortcut(std::nullopt);
        QCOMPARE(keyCaps(overlay), QStringList());
        // contains() on a list matches whole strings, so this checks that no label is exactly one
        // of these phrases once no caps remain.
        const QStringList texts = readableTexts(overlay.content());
        QVERIFY2(!texts.contains("to stop") && !texts.contains("to cancel"),
            qPrintable(texts.join(" | ")));
    }
};

// The moc include follows the class because Q_OBJECT in a .cpp needs its generated code compiled
// in this file.
QUILLMAR_WIDGET_TEST_MAIN(TestLinuxWording)
#include "tst_linuxwording.moc"
