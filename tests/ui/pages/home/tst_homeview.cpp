/*
 * Tests the Home page in two layers: pure decision tables for StatusCard::status and
 * QuickActionsCard::tiles, then a HomeView built over PageFixture fakes and driven through the
 * view model, settings, device backend and audio check. The page tests cover the status card, the
 * quick action buttons, clearing history without the page moving, the recent list and copy, the
 * recording information rows, and the audio status row with its fix and re-check. One test swaps
 * the fake audio check for a real AudioDiagnosticService over fake devices. Several compare store
 * snapshots to show the page itself writes nothing.
 */
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "audio/AudioDiagnosticService.h"
#include "desktop/Permissions.h"
#include "dictation/TranscriptionViewModel.h"
#include "support/FakeAudioCapture.h"
#include "support/FakePermissionsBackend.h"
#include "support/PageFixture.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/BusySpinner.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/home/AudioHealthStatusRow.h"
#include "ui/pages/home/HomeView.h"
#include "ui/pages/home/InfoRow.h"
#include "ui/pages/home/QuickActionButton.h"
#include "ui/pages/home/QuickActionsCard.h"
#include "ui/pages/home/RecentActivityCard.h"
#include "ui/pages/home/RecordingInfoCard.h"
#include "ui/pages/home/StatusCard.h"

namespace {

using Tile = QuickActionsCard::Tile;
using Action = QuickActionsCard::Action;

// Builds a history entry stamped minutesAgo minutes before one fixed moment. improvedText is the
// upper-cased text, so a copy of the improved version would be told apart from the raw one.
TranscriptionResult result(const QString& text, int minutesAgo, double duration)
{
    TranscriptionResult r;
    r.id = QUuid::createUuid();
    r.text = text;
    r.improvedText = text.toUpper();
    r.timestamp = TranscriptionResult::referenceSeconds(
        QDateTime(QDate(2026, 3, 14), QTime(9, 30)).addSecs(-60 * minutesAgo));
    r.duration = duration;
    return r;
}

// Each page test builds its HomeView from the same fixture it then drives, so changes made on the
// fixture reach the page.
std::unique_ptr<HomeView> makeHome(PageFixture& fixture)
{
    return std::make_unique<HomeView>(fixture.dictation, fixture.devices, fixture.settings,
        fixture.pasteboard, fixture.audioCheck);
}

// The fixable flag comes from whether a fix action is given, and the field between title and
// remediation is left empty.
AudioDiagnosticIssue issue(AudioDiagnosticIssue::Severity severity, const QString& title,
    const QString& remediation, std::optional<AudioDiagnosticIssue::FixAction> fix)
{
    return AudioDiagnosticIssue(severity, title, QString(), remediation, fix.has_value(), fix);
}

} // namespace

// QTest::addColumn needs these types known to QMetaType, which these declarations provide.
Q_DECLARE_METATYPE(StatusCard::Inputs)
Q_DECLARE_METATYPE(QuickActionsCard::Inputs)

// The Home page: the status table, the quick actions, the recording information with its
// audio status row, and the recent transcriptions.
class TestHomeView : public QObject
{
    Q_OBJECT
private slots:
    // The rows bear out the order of Inputs: state, loading flag, loaded flag, progress, loaded
    // variant and selected model. The loading subtitle names the selected model (Base (English)),
    // while the footer names the loaded one (Base (Multilingual)).
    void statusTable_data()
    {
        QTest::addColumn<StatusCard::Inputs>("inputs");
        QTest::addColumn<NamedColor>("colour");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // Shown sections: S spinner, E error, R retry, L loading, F model footer.
        QTest::addColumn<QString>("sections");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("footer");
        using S = TranscriptionState;
        const auto loadFailed = S::error(TranscriptionError::modelLoadFailed("no network"));
        const auto base = std::optional(WhisperModelVariant::base);
        const auto none = std::optional<WhisperModelVariant>();
        const auto en = WhisperModelVariant::baseEn;
        // Nothing loading and nothing loaded: orange, and no section at all.
        QTest::newRow("setup required")
            << StatusCard::Inputs { S::idle(), false, false, 0, none, en } << NamedColor::orange
            << "Setup Required"
            << "Click 'Load Model' to get started"
            << ""
            << ""
            << "";
        QTest::newRow("loading, no progress yet")
            << StatusCard::Inputs { S::idle(), true, false, 0, none, en } << NamedColor::blue
            << "Loading Model"
            << "Downloading Base (English)..."
            << "SL"
            << ""
            << "";
        QTest::newRow("loading at 0.42")
            << StatusCard::Inputs { S::idle(), true, false, 0.42, none, en } << NamedColor::blue
            << "Loading Model"
            << "Downloading Base (English)..."
            << "SL"
            << "42%"
            << "";
        // Percent is truncated, not rounded: 0.999 gives 99, and only a full 1.0 reads 100%.
        QTest::newRow("0.999 is 99%")
            << StatusCard::Inputs { S::idle(), true, false, 0.999, base, en } << NamedColor::blue
            << "Loading Model"
            << "Downloading Base (English)..."
            << "SL"
            << "99%"
            << "";
        QTest::newRow("1.0 is 100%") << StatusCard::Inputs { S::idle(), true, false, 1.0, base, en }
                                     << NamedColor::blue << "Loading Model"
                                     << "Downloading Base (English)..."
                                     << "SL"
                                     << "100%"
                                     << "";
        QTest::newRow("ready") << StatusCard::Inputs { S::idle(), false, true, 1, base, en }
                               << NamedColor::teal << "Ready"
                               << "Press Ctrl+Shift+Space to start recording"
                               << "F"
                               << ""
                               << "Base (Multilingual)";
        // A completed transcription shows like idle once a model is loaded.
        QTest::newRow("completed reads as ready")
            << StatusCard::Inputs { S::completed(TranscriptionResult()), false, true, 1, base, en }
            << NamedColor::teal << "Ready"
            << "Press Ctrl+Shift+Space to start recording"
            << "F"
            << ""
            << "Base (Multilingual)";
        // Loaded without a named variant still reads Ready; only the footer text changes.
        QTest::newRow("ready without a named variant")
            << StatusCard::Inputs { S::idle(), false, true, 1, none, en } << NamedColor::teal
            << "Ready"
            << "Press Ctrl+Shift+Space to start recording"
            << "F"
            << ""
            << "No model loaded";
        QTest::newRow("recording")
            << StatusCard::Inputs { S::recording(), false, true, 1, base, en } << NamedColor::red
            << "Recording"
            << "Capturing audio..."
            << "F"
            << ""
            << "Base (Multilingual)";
        // Recording wins title and colour over a model load. The spinner and loading section stay,
        // and the footer goes because no model is loaded.
        QTest::newRow("recording while a model loads")
            << StatusCard::Inputs { S::recording(), true, false, 0.5, base, en } << NamedColor::red
            << "Recording"
            << "Capturing audio..."
            << "SL"
            << "50%"
            << "";
        QTest::newRow("processing")
            << StatusCard::Inputs { S::processing(), false, true, 1, base, en } << NamedColor::teal
            << "Transcribing"
            << "Processing your recording..."
            << "F"
            << ""
            << "Base (Multilingual)";
        // A failed load shows the error and retry sections, and no footer since nothing is loaded.
        QTest::newRow("model load failed")
            << StatusCard::Inputs { loadFailed, false, false, 0, none, en } << NamedColor::red
            << "Error"
            << "Model loading failed"
            << "ER"
            << ""
            << "";
        // A dictation error with a model loaded: named for what failed, no retry of a
        // download, and the model footer stays.
        QTest::newRow("error with a ready model")
            << StatusCard::Inputs { S::error(TranscriptionError::transcriptionFailed(
                                        "No speech detected")),
                   false, true, 1, base, en }
            << NamedColor::red << "Error"
            << "Transcription failed"
            << "EF"
            << ""
            << "Base (Multilingual)";
        QTest::newRow("microphone denied")
            << StatusCard::Inputs { S::error(TranscriptionError::microphonePermissionDenied()),
                   false, true, 1, base, en }
            << NamedColor::red << "Error"
            << "Microphone access denied"
            << "EF"
            << ""
            << "Base (Multilingual)";
        QTest::newRow("recording too short")
            << StatusCard::Inputs { S::error(TranscriptionError::audioTooShort()), false, true, 1,
                   base, en }
            << NamedColor::red << "Error"
            << "Recording too short"
            << "EF"
            << ""
            << "Base (Multilingual)";
    }
    // Flags are appended in the fixed order S, E, R, L, F so the string matches the sections
    // column. The error text is checked only for error states, against the error's own
    // description.
    void statusTable()
    {
        QFETCH(StatusCard::Inputs, inputs);
        QFETCH(NamedColor, colour);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, sections);
        QFETCH(QString, percent);
        QFETCH(QString, footer);
        const auto status = StatusCard::status(inputs);
        QCOMPARE(status.colour, colour);
        QCOMPARE(status.title, title);
        QCOMPARE(status.subtitle, subtitle);
        QString shown;
        if (status.showsSpinner) shown += 'S';
        if (status.showsErrorSection) shown += 'E';
        if (status.offersRetry) shown += 'R';
        if (status.showsLoadingSection) shown += 'L';
        if (status.showsModelFooter) shown += 'F';
        QCOMPARE(shown, sections);
        QCOMPARE(status.percentText.value_or(QString()), percent);
        QCOMPARE(status.modelFooterText, footer);
        if (inputs.state.isError())
            QCOMPARE(status.errorText, inputs.state.errorValue()->errorDescription());
    }

    // The card on the page follows the view model and the selected model.
    void statusCardFollowsChanges()
    {
        PageFixture fixture;
        auto home = makeHome(fixture);
        StatusCard* card = home->statusCard();
        auto* title = card->findChild<StyledLabel*>("statusTitle");
        QCOMPARE(title->text(), QStringLiteral("Setup Required"));
        // Setting loading with 0.25 progress turns the title to Loading Model and shows 25%.
        fixture.dictation.setLoading(true);
        fixture.dictation.setProgress(0.25);
        QCOMPARE(title->text(), QStringLiteral("Loading Model"));
        QCOMPARE(card->findChild<StyledLabel*>("loadingPercent")->text(), QStringLiteral("25%"));
        // The loading subtitle follows the selected model as soon as the setting changes.
        fixture.settings.setSelectedModel(WhisperModelVariant::smallEn);
        QCOMPARE(card->findChild<StyledLabel*>("statusSubtitle")->text(),
            QStringLiteral("Downloading Small (English)..."));
        // The error is set before loading is cleared, so the card lands on the failed-load state
        // with its retry button visible.
        fixture.dictation.setState(
            TranscriptionState::error(TranscriptionError::modelLoadFailed("disk full")));
        fixture.dictation.setLoading(false);
        QCOMPARE(card->findChild<StyledLabel*>("errorText")->text(),
            QStringLiteral("Failed to load model: disk full"));
        auto* retry = card->findChild<QPushButton*>("retryDownload");
        QVERIFY(!retry->isHidden());
        // Retry goes through the dictation's retry call, and the title returns to Loading Model.
        retry->click();
        QCOMPARE(fixture.dictation.retryCalls, 1);
        QCOMPARE(title->text(), QStringLiteral("Loading Model"));
    }

    // The rows bear out the order of Inputs: state, loading flag, loaded flag, and whether history
    // is empty. Load Model appears only with no model loaded and none loading. Start Recording is
    // disabled while no model is loaded. Clear History is disabled only on an empty history.
    void quickActionTable_data()
    {
        QTest::addColumn<QuickActionsCard::Inputs>("inputs");
        // Each tile: title, icon, flags (D destructive, R recording, X disabled).
        QTest::addColumn<QStringList>("expected");
        using S = TranscriptionState;
        QTest::newRow("ready, idle, history") << QuickActionsCard::Inputs { S::idle(), false, true,
            false } << QStringList({ "Start Recording|mic.fill|", "Clear History|trash|D" });
        QTest::newRow("no model, no load, empty history")
            << QuickActionsCard::Inputs { S::idle(), false, false, true }
            << QStringList({ "Load Model|arrow.down.circle|", "Start Recording|mic.fill|X",
                   "Clear History|trash|DX" });
        // While loading, the load tile becomes a disabled Loading... tile with an hourglass.
        QTest::newRow("loading") << QuickActionsCard::Inputs { S::idle(), true, false, false }
                                 << QStringList({ "Loading...|hourglass|X",
                                        "Start Recording|mic.fill|X", "Clear History|trash|D" });
        QTest::newRow("recording") << QuickActionsCard::Inputs { S::recording(), false, true,
            false } << QStringList({ "Stop Recording|stop.fill|R", "Clear History|trash|D" });
        QTest::newRow("processing") << QuickActionsCard::Inputs { S::processing(), false, true,
            false } << QStringList({ "Processing...|hourglass|X", "Clear History|trash|D" });
        // An error with a loaded model still offers an enabled Start Recording.
        QTest::newRow("error with a ready model") << QuickActionsCard::Inputs {
            S::error(TranscriptionError::audioTooShort()), false, true, false
        } << QStringList({ "Start Recording|mic.fill|", "Clear History|trash|D" });
    }
    void quickActionTable()
    {
        QFETCH(QuickActionsCard::Inputs, inputs);
        QFETCH(QStringList, expected);
        QStringList tiles;
        // Each tile becomes title|icon|flags, with flags in the order D, R, X to match the
        // expected column.
        for (const Tile& tile : QuickActionsCard::tiles(inputs))
            tiles << tile.title + '|' + tile.icon + '|' + (tile.isDestructive ? "D" : "")
                    + (tile.isRecording ? "R" : "") + (tile.isDisabled ? "X" : "");
        QCOMPARE(tiles, expected);
    }

    void quickActionsOnThePage()
    {
        PageFixture fixture;
        auto home = makeHome(fixture);
        home->resize(700, 900);
        home->show();
        QuickActionsCard* card = home->quickActionsCard();
        QVERIFY(card->button(Action::load)->isVisible());
        QVERIFY(!card->button(Action::record)->isEnabled());
        // The fake counts the load request; the button then reads Loading... and is disabled.
        QTest::mouseClick(card->button(Action::load), Qt::LeftButton);
        QCOMPARE(fixture.dictation.startModelLoadCalls, 1);
        QCOMPARE(card->button(Action::load)->text(), QStringLiteral("Loading..."));
        QVERIFY(!card->button(Action::load)->isEnabled());

        fixture.dictation.setLoading(false);
        fixture.dictation.setLoaded(true, WhisperModelVariant::base);
        // Once a model is loaded, the load button hides and record becomes usable. Each click on
        // record counts as one toggle on the view model, both when starting and when stopping.
        QVERIFY(!card->button(Action::load)->isVisible());
        QTest::mouseClick(card->button(Action::record), Qt::LeftButton);
        QCOMPARE(fixture.dictation.toggleCalls, 1);
        fixture.dictation.setState(TranscriptionState::recording());
        QCOMPARE(card->button(Action::record)->text(), QStringLiteral("Stop Recording"));
        QVERIFY(card->button(Action::record)->isPulsing());
        QTest::mouseClick(card->button(Action::record), Qt::LeftButton);
        QCOMPARE(fixture.dictation.toggleCalls, 2);
        // Processing stops the pulse and disables the record button.
        fixture.dictation.setState(TranscriptionState::processing());
        QVERIFY(!card->button(Action::record)->isPulsing());
        QVERIFY(!card->button(Action::record)->isEnabled());
    }

    // "Clear History" asks the dictation to clear the history (it applies that to the history
    // that is kept, also while it loads); the count and rows give way to the empty text at once.
    // While the stored history is still read, the card says so instead of "no transcriptions".
    void clearHistoryAndLoadingText()
    {
        PageFixture fixture;
        // History loading is set before the page exists, so the first text the page shows is the
        // loading text.
        fixture.dictation.setHistoryLoading(true);
        auto home = makeHome(fixture);
        home->show();
        auto* empty = home->findChild<StyledLabel*>("emptyHistory");
        QCOMPARE(empty->text(), QStringLiteral("Loading your transcriptions..."));
        fixture.dictation.setTranscriptionHistory({ result("one", 1, 2), result("two", 2, 3) });
        fixture.dictation.setHistoryLoading(false);
        auto* count = home->findChild<StyledLabel*>("historyCount");
        QCOMPARE(count->text(), QStringLiteral("2 total"));
        // The snapshot is taken before the click; comparing it afterwards shows the page wrote
        // nothing itself.
        const auto before = fixture.storeSnapshot();
        QTest::mouseClick(home->quickActionsCard()->button(Action::clear), Qt::LeftButton);
        QCOMPARE(fixture.dictation.clearHistoryCalls, 1);
        QVERIFY(fixture.dictation.transcriptionHistory().isEmpty());
        QCOMPARE(fixture.storeSnapshot(), before); // the page itself writes nothing
        QVERIFY(count->isHidden());
        QVERIFY(!empty->isHidden());
        QCOMPARE(empty->text(),
            QStringLiteral("No transcriptions yet. Press Ctrl+Shift+Space to record."));
        // No copy buttons left means the recent rows went with the history.
        QVERIFY(home->findChildren<QToolButton*>("copyButton").isEmpty());
        QVERIFY(!home->quickActionsCard()->button(Action::clear)->isEnabled());
    }

    // Runs the check once with a mouse click and once with Space on the tile that holds focus.
    void clearingHistoryKeepsThePageStill_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("Space on the focused tile") << true;
    }

    // Clear History disables its own tile: the focus it held went on down the page and the
    // page scrolled after it, cutting off the status title (76 px here, in the page's area of
    // an 800x600 window). Nothing moves, and the focus stays among the tiles.
    void clearingHistoryKeepsThePageStill()
    {
        QFETCH(bool, keyboard);
        PageFixture fixture;
        fixture.dictation.setLoaded(true, WhisperModelVariant::base);
        fixture.dictation.setTranscriptionHistory(
            { result("one", 1, 2), result("two", 2, 3), result("three", 3, 3) });
        auto home = makeHome(fixture);
        // At 600x545 the page is short enough to scroll, which the maximum check below confirms.
        // Without a scroll range, a jump could not show.
        home->resize(600, 545);
        home->show();
        // The window must be active for setFocus and the key press to reach the tile.
        QVERIFY(QTest::qWaitForWindowActive(home.get()));
        auto* bar = home->findChild<QScrollArea*>()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        auto* title = home->findChild<QWidget*>("statusTitle");
        QuickActionsCard* card = home->quickActionsCard();
        QuickActionButton* clear = card->button(Action::clear);
        // Positions are taken in the page's own coordinates, so any scrolling of the inner area
        // shows up as a changed y.
        const auto top
            = [&home](QWidget* widget) { return widget->mapTo(home.get(), QPoint()).y(); };
        const int titleAt = top(title);
        const int clearAt = top(clear);
        QVERIFY(titleAt >= 0);

        if (keyboard) {
            clear->setFocus(Qt::TabFocusReason);
            QTest::keyClick(clear, Qt::Key_Space);
        } else {
            QTest::mouseClick(clear, Qt::LeftButton);
        }
        QCOMPARE(fixture.dictation.clearHistoryCalls, 1);
        QVERIFY(!clear->isEnabled());
        // A short wait lets any queued scroll or focus move run before the positions are compared.
        QTest::qWait(50);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(top(title), titleAt);
        QCOMPARE(top(clear), clearAt);
        // After Space, focus ends on the record tile, still among the tiles.
        if (keyboard) QCOMPARE(QApplication::focusWidget(), card->button(Action::record));
    }

    void recentTranscriptions()
    {
        PageFixture fixture;
        QList<TranscriptionResult> history;
        // Five entries, i minutes old, with durations of 4.25 + i seconds. The card counts all
        // five but lists only the three newest, text 0 to text 2.
        for (int i = 0; i < 5; ++i)
            history << result(QStringLiteral("text %1").arg(i), i, 4.25 + i);
        fixture.dictation.setTranscriptionHistory(history);
        auto home = makeHome(fixture);
        QCOMPARE(home->findChild<StyledLabel*>("historyCount")->text(), QStringLiteral("5 total"));
        QStringList texts;
        for (auto* label : home->findChildren<StyledLabel*>("recentText"))
            texts << label->text();
        QCOMPARE(texts, QStringList({ "text 0", "text 1", "text 2" }));
        // The newest entry's 4.25 s shows as 4.2s.
        QCOMPARE(home->findChildren<StyledLabel*>("recentDuration").first()->text(),
            QStringLiteral("4.2s"));
        // Plain text format makes a transcript containing markup show as typed.
        for (auto* label : home->findChildren<StyledLabel*>("recentText"))
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // Cutting the history to one entry updates both the count and the rows.
        fixture.dictation.setTranscriptionHistory(history.mid(0, 1));
        QCOMPARE(home->findChild<StyledLabel*>("historyCount")->text(), QStringLiteral("1 total"));
        QCOMPARE(home->findChildren<StyledLabel*>("recentText").size(), 1);
    }

    // Copy puts the raw transcript (not the improved one) on the clipboard, with one trailing
    // space when the setting asks for it.
    void copyPutsRawText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("trailingSpace");
        QTest::addColumn<QString>("copied");
        QTest::newRow("trailing space added") << "Hello there" << true << "Hello there ";
        // A text that already ends in a space gets no second one.
        QTest::newRow("no second space") << "Hello there " << true << "Hello there ";
        QTest::newRow("setting off") << "Hello there" << false << "Hello there";
    }
    void copyPutsRawText()
    {
        QFETCH(QString, text);
        QFETCH(bool, trailingSpace);
        QFETCH(QString, copied);
        PageFixture fixture;
        fixture.settings.setAddTrailingSpace(trailingSpace);
        fixture.dictation.setTranscriptionHistory({ result(text, 0, 1), result("older", 5, 1) });
        auto home = makeHome(fixture);
        // The first copy button belongs to the newest entry, the one zero minutes old. The
        // clipboard must get its raw text, not the upper-cased improved text.
        home->findChildren<QToolButton*>("copyButton").first()->click();
        QCOMPARE(fixture.clipboard.history, QStringList({ copied }));
    }

    void recordingInformation()
    {
        PageFixture fixture;
        // 90.9 s shows as 90s, so the value is truncated to whole seconds.
        fixture.settings.setMaxRecordingDuration(90.9);
        auto home = makeHome(fixture);
        RecordingInfoCard* card = home->recordingInfoCard();
        QStringList rows;
        // Rows 0 to 3 are microphone, hotkey, mode and maximum duration, in that order.
        for (int i = 0; i < 4; ++i)
            rows << card->row(i)->label() + '=' + card->row(i)->value();
        QCOMPARE(rows,
            QStringList({ "Microphone=Not selected", "Hotkey=Ctrl+Shift+Space (press to toggle)",
                "Mode=Toggle", "Max Duration=90s" }));
        fixture.settings.setRecordingMode(RecordingMode::voiceActivated);
        fixture.settings.setMaxRecordingDuration(300);
        // A device name containing markup comes back unchanged in the row's value string.
        fixture.deviceBackend.sourceList
            = { FakeAudioDeviceBackend::source("usb", "USB <b>Mic</b>", 1) };
        fixture.devices.refreshDevices();
        QCOMPARE(card->row(0)->value(), QStringLiteral("USB <b>Mic</b>"));
        QCOMPARE(card->row(2)->value(), QStringLiteral("Voice Activated"));
        QCOMPARE(card->row(3)->value(), QStringLiteral("300s"));
        // A negative duration clamps to 0s.
        QCOMPARE(RecordingInfoCard::maxDurationText(-0.5), QStringLiteral("0s"));
    }

    // The colour follows the severity: green with no issue, orange for a warning, red for
    // critical. The fix row shows only when the issue names a fix action.
    void audioStatus_data()
    {
        using Sev = AudioDiagnosticIssue::Severity;
        using Fix = AudioDiagnosticIssue::FixAction;
        QTest::addColumn<std::optional<AudioDiagnosticIssue>>("found");
        QTest::addColumn<QString>("text");
        QTest::addColumn<NamedColor>("colour");
        QTest::addColumn<bool>("fixRow");
        QTest::newRow("nothing wrong")
            << std::optional<AudioDiagnosticIssue>() << "Ready" << NamedColor::green << false;
        QTest::newRow("no devices: critical, not fixable") << std::optional(
            issue(Sev::critical, "No Audio Input Devices", "Connect a microphone.", std::nullopt))
                                                           << "No Audio Input Devices"
                                                           << NamedColor::red << false;
        QTest::newRow("selected device gone: warning with a fix")
            << std::optional(issue(Sev::warning, "Selected Device Unavailable",
                   "Select a different audio input device.", Fix::selectDefaultDevice))
            << "Selected Device Unavailable" << NamedColor::orange << true;
        QTest::newRow("permission denied: critical with a fix")
            << std::optional(issue(Sev::critical, "Microphone Permission Denied", "Grant access.",
                   Fix::openMicrophoneSettings))
            << "Microphone Permission Denied" << NamedColor::red << true;
    }
    void audioStatus()
    {
        QFETCH(std::optional<AudioDiagnosticIssue>, found);
        QFETCH(QString, text);
        QFETCH(NamedColor, colour);
        QFETCH(bool, fixRow);
        PageFixture fixture;
        fixture.audioCheck.issue = found;
        auto home = makeHome(fixture);
        home->show();
        auto* label = home->findChild<StyledLabel*>("audioStatusText");
        // Showing the page runs exactly one check.
        QCOMPARE(fixture.audioCheck.checks, 1);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->color(), colour);
        QCOMPARE(home->findChild<QWidget*>("audioFixRow")->isVisible(), fixRow);
    }

    // "Fix" runs the fix, then checks again; the spinner shows while that check runs and the
    // fix row stays until it ends.
    void fixThenCheckAgain()
    {
        PageFixture fixture;
        fixture.audioCheck.issue = issue(AudioDiagnosticIssue::Severity::warning,
            "Selected Device Unavailable", "Select a different audio input device.",
            AudioDiagnosticIssue::FixAction::selectDefaultDevice);
        // The check after the fix finds nothing, so the row should end on Ready.
        fixture.audioCheck.issueAfterFix = std::optional<AudioDiagnosticIssue>();
        auto home = makeHome(fixture);
        home->show();
        AudioHealthStatusRow* row = home->recordingInfoCard()->audioHealthRow();
        QCOMPARE(home->findChild<StyledLabel*>("audioRemediation")->text(),
            QStringLiteral("Select a different audio input device."));
        // Held checks stay pending until finishChecks, so the in-between state can be seen. The
        // first check has already answered, as the remediation text shows.
        fixture.audioCheck.holdChecks = true;
        home->findChild<QPushButton*>("audioFix")->click();
        QCOMPARE(fixture.audioCheck.fixes,
            QList<AudioDiagnosticIssue::FixAction>(
                { AudioDiagnosticIssue::FixAction::selectDefaultDevice }));
        QVERIFY(row->isChecking());
        QVERIFY(home->findChild<BusySpinner*>("audioCheckSpinner")->isVisible());
        QVERIFY(home->findChild<QWidget*>("audioFixRow")->isVisible());
        QSignalSpy finished(row, &AudioHealthStatusRow::checkFinished);
        fixture.audioCheck.finishChecks();
        // Delivers the released answer before checkFinished is counted.
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!row->isChecking());
        QCOMPARE(home->findChild<StyledLabel*>("audioStatusText")->text(), QStringLiteral("Ready"));
        QVERIFY(!home->findChild<QWidget*>("audioFixRow")->isVisible());
    }

    // The sound server goes away and comes back while Home is on screen: the status follows
    // the device list as it changes, through the real quick check, without leaving the page.
    void audioStatusFollowsTheDeviceList()
    {
        PageFixture fixture;
        // The backend starts disconnected, so the first real check finds no sound server.
        fixture.deviceBackend.connected = false;
        fixture.devices.refreshDevices();
        FakeAudioCaptureFactory captures;
        FakePermissionsBackend permissionsBackend;
        Permissions permissions(permissionsBackend);
        // A real check over the fixture's fake devices, capture factory, permissions and clock, in
        // place of the fake check the other tests use.
        AudioDiagnosticService check(
            fixture.devices, fixture.deviceBackend, captures, permissions, fixture.clock);
        HomeView home(
            fixture.dictation, fixture.devices, fixture.settings, fixture.pasteboard, check);
        home.show();
        auto* label = home.findChild<StyledLabel*>("audioStatusText");
        // Nothing answers: the sound server is named, not a missing microphone.
        QTRY_COMPARE(label->text(), QStringLiteral("Sound Server Not Running"));

        fixture.deviceBackend.connected = true;
        fixture.deviceBackend.sourceList = { FakeAudioDeviceBackend::source(
            QStringLiteral("mic"), QStringLiteral("Test Microphone"), 1) };
        fixture.deviceBackend.defaultName = QStringLiteral("mic");
        // After each announce, the label is waited for with QTRY, because the real check answers
        // on a later turn of the event loop.
        fixture.deviceBackend.announce();
        QTRY_COMPARE(label->text(), QStringLiteral("Ready"));

        fixture.deviceBackend.connected = false;
        fixture.deviceBackend.announce();
        QTRY_COMPARE(label->text(), QStringLiteral("Sound Server Not Running"));

        // A server that answers without a microphone is a missing microphone.
        fixture.deviceBackend.connected = true;
        fixture.deviceBackend.sourceList.clear();
        fixture.deviceBackend.announce();
        QTRY_COMPARE(label->text(), QStringLiteral("No Audio Input Devices"));
        // The check's own refresh of the list does not start the check again and again.
        QTest::qWait(50);
        QVERIFY(!home.recordingInfoCard()->audioHealthRow()->isChecking());
    }

    // A check that ends after the page is gone touches nothing.
    void checkOutlivesThePage()
    {
        // Holding checks leaves the page's first check pending when the page is destroyed.
        PageFixture fixture;
        fixture.audioCheck.holdChecks = true;
        auto home = makeHome(fixture);
        home->show();
        QCOMPARE(fixture.audioCheck.checks, 1);
        // reset destroys the page while its check is still suspended.
        home.reset();
        fixture.audioCheck.finishChecks();
        // The answer reaches the check on a later turn of the event loop: wait for it, or the
        // test ends with the check still suspended and proves nothing.
        QTRY_COMPARE(fixture.audioCheck.checksAnswered, 1);
    }

    void showingHomeWritesNothing()
    {
        PageFixture fixture;
        fixture.dictation.setTranscriptionHistory({ result("one", 1, 2) });
        fixture.deviceBackend.sourceList = { FakeAudioDeviceBackend::source("usb", "USB", 1) };
        fixture.devices.refreshDevices();
        // The snapshot is taken after the history and devices are set up but before the page
        // exists. Only writes caused by showing the page, or by the later view model changes,
        // would make it differ.
        const auto before = fixture.storeSnapshot();
        auto home = makeHome(fixture);
        home->show();
        fixture.dictation.setLoaded(true, WhisperModelVariant::base);
        fixture.dictation.setState(TranscriptionState::recording());
        QCOMPARE(fixture.storeSnapshot(), before);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestHomeView)
#include "tst_homeview.moc"
