/*
 * Exercises the sound settings page against fakes from a shared page fixture. A fake device
 * backend feeds the device service, and the page's microphone section shows that service as rows.
 * Switches and sliders write through the settings object into a store whose valueChanged signal a
 * QSignalSpy counts, while store snapshots show that nothing was written at all. A fake audio
 * check answers the page's quick check and its full diagnostic runs, and can hold a run open until
 * finishRuns is called. A fake clock decides when the delayed rerun after a fix starts. Most tests
 * call settleWrites before creating the spy so that earlier writes are not counted.
 */
#include <QPushButton>
#include <QSignalSpy>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "support/StoreWrites.h"
#include "support/PageFixture.h"
#include "support/WheelInput.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/Badge.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/Divider.h"
#include "ui/kit/PageScrollArea.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/pages/sound/AudioDiagnosticsSection.h"
#include "ui/pages/sound/AudioLevelIndicator.h"
#include "ui/pages/sound/AudioSettingsSection.h"
#include "ui/pages/sound/DiagnosticIssueRow.h"
#include "ui/pages/sound/MicrophoneDeviceRow.h"
#include "ui/pages/sound/MicrophoneSelectionSection.h"
#include "ui/pages/sound/SettingSliderRow.h"
#include "ui/pages/sound/SettingSwitch.h"
#include "ui/pages/sound/SilenceDetectionSection.h"
#include "ui/pages/sound/SoundEffectsSection.h"
#include "ui/pages/sound/SoundSettingsView.h"

namespace {

using Severity = AudioDiagnosticIssue::Severity;
using FixAction = AudioDiagnosticIssue::FixAction;
using CaptureResult = AudioDiagnosticResult::CaptureTestResult;

// Replaces the backend's sources with three devices and makes "builtin" the server default. It
// then refreshes the service so the list and default are read. A page that already exists picks
// the new list up too, which emptyListShowsOnlyTheNotice relies on.
void threeDevices(PageFixture& fixture)
{
    fixture.deviceBackend.sourceList = {
        FakeAudioDeviceBackend::source(
            "alsa_input.usb-Condenser_Mic-00.analog-stereo", "USB Condenser Microphone", 1),
        FakeAudioDeviceBackend::source("builtin", "Built-in Audio Analog Stereo", 2),
        FakeAudioDeviceBackend::source("headset", "Bluetooth Headset", 3),
    };
    // Tests expect this second source to be the one badged, checked and blue after the refresh.
    fixture.deviceBackend.defaultName = QStringLiteral("builtin");
    fixture.devices.refreshDevices();
}

// Builds the page over the fixture's four services and shows it. The 700 × 1400 size is the width
// the row and elision checks assume.
std::unique_ptr<SoundSettingsView> makePage(PageFixture& fixture)
{
    auto page = std::make_unique<SoundSettingsView>(
        fixture.devices, fixture.settings, fixture.audioCheck, fixture.clock);
    page->resize(700, 1400);
    page->show();
    return page;
}

// The fifth argument is true exactly when a fix action is given. A finding made without one
// therefore gets no fix button, as fixThenRerun checks for its second row.
AudioDiagnosticIssue finding(
    Severity severity, const QString& title, std::optional<FixAction> fix = std::nullopt)
{
    return AudioDiagnosticIssue(
        severity, title, "what is wrong", "what to do", fix.has_value(), fix);
}

// By default the capture succeeds with -23.46 and -3.04, which healthyResult expects to read "Avg:
// -23.5 dB" and "Peak: -3.0 dB" after rounding to one decimal.
AudioDiagnosticResult resultWith(const QList<AudioDiagnosticIssue>& issues,
    std::optional<CaptureResult> capture = CaptureResult::success(-23.46f, -3.04f))
{
    AudioDiagnosticResult result;
    // A fixed time whose minute, 41, is what the last-run text is checked for. Its year lets that
    // test check that the date is left out.
    result.timestamp = QDateTime(QDate(2026, 3, 14), QTime(9, 41));
    result.issues = issues;
    result.deviceInfo = AudioDiagnosticResult::DeviceInfo {};
    result.permissionStatus = { Permissions::MicrophoneStatus::authorized, true };
    result.audioEngineStatus = AudioDiagnosticResult::AudioEngineStatus::healthy();
    result.captureTestResult = capture;
    return result;
}

// Collects the named descendants that would be visible if root were shown, so widgets hidden
// inside a section do not count. An empty list means none is shown.
QList<QWidget*> visible(const QWidget* root, const QString& name)
{
    // Widgets added to a shown parent appear on the next turn of the event loop.
    QCoreApplication::processEvents();
    QList<QWidget*> out;
    for (auto* widget : root->findChildren<QWidget*>(name))
        if (widget->isVisibleTo(root)) out.append(widget);
    return out;
}

// Yields an empty string when the label is missing or hidden, so callers can compare texts without
// a null check.
QString labelText(const QWidget* root, const QString& name)
{
    auto* label = root->findChild<StyledLabel*>(name);
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

} // namespace

// Needed so NamedColor can be a column in levelBar_data and be compared with QCOMPARE.
Q_DECLARE_METATYPE(NamedColor)

// The Sound page on fakes: the microphone rows, the diagnostics card, and the three settings
// cards with their value texts and the writes they make.
class TestSoundSettingsView : public QObject
{
    Q_OBJECT
private slots:
    void threeDevicesGiveRowsDividersBadgeAndCheck()
    {
        PageFixture fixture;
        threeDevices(fixture);
        auto page = makePage(fixture);
        auto* section = page->microphoneSection();

        const auto rows = section->rows();
        QCOMPARE(rows.size(), 3);
        // Dividers sit only between rows, so three rows give two.
        QCOMPARE(visible(section, "microphoneDivider").size(), 2);
        QVERIFY(!section->emptyState()->isVisibleTo(section));
        // Records which device ids carry the badge, a visible check and a blue symbol. Each list
        // must hold only "builtin".
        QStringList badged, checked, blue;
        for (auto* row : rows) {
            if (row->findChild<QWidget*>("defaultBadge")) badged.append(row->device().id);
            if (row->findChild<QWidget*>("rowCheck")->isVisibleTo(row))
                checked.append(row->device().id);
            if (row->findChild<SymbolLabel*>("rowSymbol")->color() == NamedColor::blue)
                blue.append(row->device().id);
            // Device names are shown as plain text, so a name containing markup is not
            // interpreted.
            QCOMPARE(row->findChild<StyledLabel*>("deviceName")->textFormat(), Qt::PlainText);
        }
        // The service chose the default; the badge follows the default, not the choice.
        QCOMPARE(badged, QStringList { "builtin" });
        QCOMPARE(checked, QStringList { "builtin" });
        QCOMPARE(blue, QStringList { "builtin" });

        // A choice made elsewhere shows at once; nothing is written for it.
        const auto before = fixture.storeSnapshot();
        fixture.devices.selectDevice("headset");
        QVERIFY(rows[2]->findChild<QWidget*>("rowCheck")->isVisibleTo(rows[2]));
        QVERIFY(!rows[1]->findChild<QWidget*>("rowCheck")->isVisibleTo(rows[1]));
        // An id that matches no row leaves every row unchecked, with its symbol back in the
        // secondary colour.
        fixture.devices.selectDevice("unknown");
        for (auto* row : rows) {
            QVERIFY(!row->findChild<QWidget*>("rowCheck")->isVisibleTo(row));
            QCOMPARE(row->findChild<SymbolLabel*>("rowSymbol")->color(), NamedColor::secondary);
        }
        QCOMPARE(fixture.storeSnapshot(), before);
    }

    // A long identifier stays on one line under the name, cut at the end.
    void longIdentifierIsCutOnOneLine()
    {
        PageFixture fixture;
        const QString id = "alsa_input.usb-Very_Long_Vendor_Name_Studio_Condenser_Microphone_"
                           "With_A_Serial_Number_0123456789ABCDEF-00.analog-stereo";
        fixture.deviceBackend.sourceList = { FakeAudioDeviceBackend::source(id, "Studio Mic", 1) };
        fixture.devices.refreshDevices();
        auto page = makePage(fixture);
        // At 500 wide the long identifier no longer fits and must be elided.
        page->resize(500, 1400);
        QCoreApplication::processEvents();
        auto* row = page->microphoneSection()->rows().first();
        auto* label = row->findChild<StyledLabel*>("deviceId");
        // Elided text ends in U+2026, the ellipsis. Without that character it must be a prefix of
        // the id, so only the end is cut.
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        QVERIFY(id.startsWith(label->text().chopped(1)));
        // Less than two line heights shows that the label did not wrap.
        QVERIFY(label->height() < 2 * label->fontMetrics().height());
        // Widening again must restore the full id, so elision is redone on every resize.
        page->resize(2400, 1400);
        QCoreApplication::processEvents();
        QCOMPARE(label->text(), id);
    }

    void emptyListShowsOnlyTheNotice()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        auto* section = page->microphoneSection();
        QVERIFY(section->rows().isEmpty());
        QVERIFY(section->emptyState()->isVisibleTo(section));
        // With no devices, only the notice is shown and the list is hidden.
        QVERIFY(!section->deviceList()->isVisibleTo(section));

        auto* notice = section->findChild<StyledLabel*>("noMicrophonesText");
        QCOMPARE(notice->text(), QStringLiteral("No microphones found"));

        // The server goes away: the notice says so instead of blaming the microphone.
        fixture.deviceBackend.connected = false;
        // QTRY_COMPARE keeps processing events until the text changes, because the notice need not
        // update in the same call.
        fixture.deviceBackend.announce();
        QTRY_COMPARE(
            notice->text(), QStringLiteral("No microphones: the sound server is not running"));

        // A device arriving replaces the notice.
        fixture.deviceBackend.connected = true;
        threeDevices(fixture);
        QCOMPARE(section->rows().size(), 3);
        QVERIFY(!section->emptyState()->isVisibleTo(section));
    }

    // Each click selects and saves the settings once, the same row again too; the refresh
    // button writes nothing.
    void clickingARowSavesOnce()
    {
        PageFixture fixture;
        threeDevices(fixture);
        auto page = makePage(fixture);
        auto* section = page->microphoneSection();
        // Earlier writes are settled first so that the spy counts only the clicks below.
        settleWrites(fixture.store);
        QSignalSpy saves(&fixture.store, &platform::UserDefaults::valueChanged);

        // A left click inside the row selects its device.
        QTest::mouseClick(section->rows()[2], Qt::LeftButton, {}, QPoint(200, 10));
        QCOMPARE(fixture.devices.selectedDevice()->id, QStringLiteral("headset"));
        // The choice is also stored as the selected input device id, which is the one write
        // counted.
        QCOMPARE(fixture.settings.selectedInputDeviceID(), std::optional<QString>("headset"));
        settleWrites(fixture.store);
        QCOMPARE(saves.count(), 1);
        // On the identifier text, far right: still the row.
        auto* row = section->rows()[2];
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 5, row->height() - 5));
        settleWrites(fixture.store);
        // Clicking the already selected row still saves a second time.
        QCOMPARE(saves.count(), 2);

        saves.clear();
        // Removing the headset, which is currently selected, and refreshing falls back to
        // "builtin", the backend default, without any write.
        fixture.deviceBackend.sourceList.removeLast();
        section->refreshButton()->click();
        QCOMPARE(section->rows().size(), 2);
        QCOMPARE(fixture.devices.selectedDevice()->id, QStringLiteral("builtin"));
        settleWrites(fixture.store);
        QCOMPARE(saves.count(), 0);
        QCOMPARE(section->refreshButton()->toolTip(), QStringLiteral("Refresh device list"));
    }

    void showingThePageWritesNothing()
    {
        PageFixture fixture;
        threeDevices(fixture);
        fixture.settings.setSilenceDetection(true);
        fixture.settings.setSoundEffectsVolume(0.57);
        // The snapshot is taken before the page exists, so it covers everything the page could
        // write.
        const auto before = fixture.storeSnapshot();
        settleWrites(fixture.store);
        QSignalSpy saves(&fixture.store, &platform::UserDefaults::valueChanged);
        auto page = makePage(fixture);
        QCoreApplication::processEvents();
        // A change made elsewhere is shown, and showing it writes nothing more.
        fixture.settings.setMaxRecordingDuration(120);
        settleWrites(fixture.store);
        // The single save is the setter's own; showing the new value adds none.
        QCOMPARE(saves.count(), 1);
        QCOMPARE(labelText(page->audioSettingsSection()->maximumRow(), "valueText"),
            QStringLiteral("120 seconds"));
        // The maximum slider steps by 30 from 30, so 120 seconds is position (120 − 30) / 30 = 3.
        QCOMPARE(page->audioSettingsSection()->maximumRow()->slider()->value(), 3);
        // The page is destroyed first, so it cannot react. The maximum is then set back to 300,
        // its default, and the store must match the snapshot again.
        page.reset();
        fixture.settings.setMaxRecordingDuration(300);
        QCOMPARE(fixture.storeSnapshot(), before);
    }

    // At 800 × 600 the page scrolls. A wheel notch over any slider that lacks the focus
    // scrolls the page and stores nothing; once the user has put the focus on a slider, its
    // wheel moves that slider.
    void wheelOverASliderScrollsThePage()
    {
        PageFixture fixture;
        threeDevices(fixture);
        auto page = std::make_unique<SoundSettingsView>(
            fixture.devices, fixture.settings, fixture.audioCheck, fixture.clock);
        page->resize(800, 600);
        page->show();
        // Waiting for the exposed window gives the scroll area its real viewport height.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        auto* scroller = page->findChild<PageScrollArea*>();
        QVERIFY(scroller);
        QScrollBar* bar = scroller->verticalScrollBar();
        // The page must be taller than the viewport, or a scroll could not be observed.
        QVERIFY(bar->maximum() > 0);
        const auto rows = page->findChildren<SettingSliderRow*>();
        QVERIFY(rows.size() >= 4);
        const auto before = fixture.storeSnapshot();
        for (SettingSliderRow* row : rows) {
            QSlider* slider = row->slider();
            // Each slider is scrolled into view so the wheel event lands on it.
            scroller->ensureWidgetVisible(slider);
            QCoreApplication::processEvents();
            const int position = slider->value();
            const int scrolled = bar->value();
            // Down unless the page is at its end already.
            const int notches = scrolled < bar->maximum() ? 1 : -1;
            turnWheel(slider, slider->rect().center(), notches);
            QCoreApplication::processEvents();
            // The slider keeps its value and the bar moves in the notch's direction. The row's
            // name labels any failure.
            QCOMPARE(slider->value(), position);
            QVERIFY2(notches > 0 ? bar->value() > scrolled : bar->value() < scrolled,
                qPrintable(row->objectName()));
        }
        // The whole loop over all sliders must have stored nothing.
        QCOMPARE(fixture.storeSnapshot(), before);

        QSlider* focused = rows.first()->slider();
        scroller->ensureWidgetVisible(focused);
        // Tab focus puts the focus on the slider as if the user had tabbed to it.
        focused->setFocus(Qt::TabFocusReason);
        const int scrolled = bar->value();
        const int position = focused->value();
        // The notch direction depends on whether the slider sits at its maximum, so the value has
        // room to change. The bar must stay where it is.
        turnWheel(focused, focused->rect().center(), position < focused->maximum() ? -1 : 1);
        QVERIFY(focused->value() != position);
        QCOMPARE(bar->value(), scrolled);
    }

    // A fresh fixture shows auto increase off, a 300 s maximum, a 0.5 s minimum, silence detection
    // off with its rows hidden, effects on at 70 % with the completion sound, and the diagnostics
    // card closed.
    void defaults()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        auto* audio = page->audioSettingsSection();
        QVERIFY(!audio->autoIncreaseSwitch()->isChecked());
        QCOMPARE(labelText(audio->maximumRow(), "valueText"), QStringLiteral("300 seconds"));
        QCOMPARE(labelText(audio->minimumRow(), "valueText"), QStringLiteral("0.5 seconds"));
        auto* silence = page->silenceSection();
        QVERIFY(!silence->detectionSwitch()->isChecked());
        QVERIFY(!silence->dependentControls()->isVisibleTo(silence));
        auto* effects = page->soundEffectsSection();
        QVERIFY(effects->effectsSwitch()->isChecked());
        QCOMPARE(labelText(effects->volumeRow(), "valueText"), QStringLiteral("70%"));
        QVERIFY(effects->completionSwitch()->isChecked());
        QVERIFY(!page->showingDiagnostics());
    }

    // Each setting names both a settings property and the object name of its slider row. Volume is
    // scaled by 100 and truncated: 0.29 × 100 is just under 29 in double arithmetic, so it reads
    // "28%". Durations and the threshold are truncated too: 45.9 gives "45 seconds" and -42.5
    // gives "-42 dB". The minimum keeps one decimal, so 1.25 gives "1.2". NaN reads as 0.
    void valueTexts_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("volume truncates 0.29") << "soundEffectsVolume" << 0.29 << "28%";
        QTest::newRow("volume truncates 0.57") << "soundEffectsVolume" << 0.57 << "56%";
        QTest::newRow("volume full") << "soundEffectsVolume" << 1.0 << "100%";
        QTest::newRow("volume silent") << "soundEffectsVolume" << 0.0 << "0%";
        QTest::newRow("maximum") << "maxRecordingDuration" << 600.0 << "600 seconds";
        QTest::newRow("maximum off the grid") << "maxRecordingDuration" << 45.9 << "45 seconds";
        QTest::newRow("minimum") << "minRecordingDuration" << 0.1 << "0.1 seconds";
        QTest::newRow("minimum rounds a decimal")
            << "minRecordingDuration" << 1.25 << "1.2 seconds";
        QTest::newRow("threshold") << "silenceThreshold" << -60.0 << "-60 dB";
        QTest::newRow("threshold truncates toward zero") << "silenceThreshold" << -42.5 << "-42 dB";
        QTest::newRow("duration") << "silenceDuration" << 5.0 << "5.0 seconds";
        QTest::newRow("not a number stays readable")
            << "maxRecordingDuration" << qQNaN() << "0 seconds";
    }
    void valueTexts()
    {
        QFETCH(QString, setting);
        QFETCH(double, value);
        QFETCH(QString, expected);
        PageFixture fixture;
        // Silence detection is turned on so the threshold and duration rows are visible; labelText
        // would return empty text for a hidden row.
        fixture.settings.setSilenceDetection(true);
        auto page = makePage(fixture);
        // setProperty returns true only for a declared property, so a misspelt setting fails here
        // rather than later.
        QVERIFY(fixture.settings.setProperty(qPrintable(setting), value));
        auto* row = page->findChild<SettingSliderRow*>(setting);
        QVERIFY(row);
        QCOMPARE(labelText(row, "valueText"), expected);
    }

    // Whole positions stand for the steps; every step of a drag writes and saves.
    void sliderSteps_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("positions");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::addColumn<double>("last");
        QTest::newRow("maximum") << "maxRecordingDuration" << 20 << 30.0 << 60.0 << 600.0;
        QTest::newRow("minimum") << "minRecordingDuration" << 20 << 0.1 << 0.2 << 2.0;
        QTest::newRow("threshold") << "silenceThreshold" << 9 << -60.0 << -55.0 << -20.0;
        QTest::newRow("duration") << "silenceDuration" << 10 << 0.5 << 1.0 << 5.0;
        QTest::newRow("volume") << "soundEffectsVolume" << 1001 << 0.0 << 0.001 << 1.0;
    }
    void sliderSteps()
    {
        QFETCH(QString, row);
        QFETCH(int, positions);
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(double, last);
        PageFixture fixture;
        fixture.settings.setSilenceDetection(true);
        auto page = makePage(fixture);
        auto* slider = page->findChild<SettingSliderRow*>(row)->slider();
        // The number of positions is the inclusive range: maximum − minimum + 1.
        QCOMPARE(slider->maximum() - slider->minimum() + 1, positions);
        settleWrites(fixture.store);
        QSignalSpy saves(&fixture.store, &platform::UserDefaults::valueChanged);

        slider->setValue(slider->minimum());
        slider->setValue(slider->minimum() + 1);
        slider->setValue(slider->maximum());
        settleWrites(fixture.store);
        // Three distinct positions give three saves.
        QCOMPARE(saves.count(), 3);
        QCOMPARE(fixture.settings.property(qPrintable(row)).toDouble(), last);
        // Moving back down checks the second and first values as well.
        slider->setValue(slider->minimum() + 1);
        QCOMPARE(fixture.settings.property(qPrintable(row)).toDouble(), second);
        slider->setValue(slider->minimum());
        QCOMPARE(fixture.settings.property(qPrintable(row)).toDouble(), first);
    }

    // Switching off hides the dependent rows and keeps their values.
    void dependentControls()
    {
        PageFixture fixture;
        // Values other than the defaults are set so it is clear that they survive hiding.
        fixture.settings.setSilenceThreshold(-50);
        fixture.settings.setSilenceDuration(3.5);
        auto page = makePage(fixture);
        auto* silence = page->silenceSection();
        settleWrites(fixture.store);
        QSignalSpy saves(&fixture.store, &platform::UserDefaults::valueChanged);

        silence->detectionSwitch()->click();
        QVERIFY(fixture.settings.silenceDetection());
        settleWrites(fixture.store);
        // Turning detection on is one save, and it shows the rows with the earlier values.
        QCOMPARE(saves.count(), 1);
        QVERIFY(silence->dependentControls()->isVisibleTo(silence));
        QCOMPARE(labelText(silence->thresholdRow(), "valueText"), QStringLiteral("-50 dB"));
        QCOMPARE(labelText(silence->durationRow(), "valueText"), QStringLiteral("3.5 seconds"));
        silence->detectionSwitch()->click();
        QVERIFY(!silence->dependentControls()->isVisibleTo(silence));
        // Hiding the rows leaves their stored values untouched.
        QCOMPARE(fixture.settings.silenceThreshold(), -50.0);
        QCOMPARE(fixture.settings.silenceDuration(), 3.5);

        auto* effects = page->soundEffectsSection();
        // Turning effects off hides the volume and completion rows. The completion sound and the
        // 0.7 volume stay as stored.
        effects->effectsSwitch()->click();
        QVERIFY(!fixture.settings.enableSoundEffects());
        QVERIFY(!effects->dependentControls()->isVisibleTo(effects));
        QVERIFY(fixture.settings.playCompletionSound());
        QCOMPARE(fixture.settings.soundEffectsVolume(), 0.7);
        effects->effectsSwitch()->click();
        effects->completionSwitch()->click();
        QVERIFY(!fixture.settings.playCompletionSound());
        page->audioSettingsSection()->autoIncreaseSwitch()->click();
        QVERIFY(fixture.settings.autoIncreaseMicVolume());
        settleWrites(fixture.store);
        // Six switch clicks give six saves: detection on and off, effects off and on, completion
        // off, auto increase on.
        QCOMPARE(saves.count(), 6);
    }

    void quickCheckWithoutFindingLeavesTheCardClosed()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        auto* card = page->diagnosticsSection();
        // The page runs one quick check by itself. With no issue set it finds nothing, so no full
        // run starts and the card stays closed.
        QTRY_COMPARE(fixture.audioCheck.checks, 1);
        QCoreApplication::processEvents();
        QVERIFY(!card->isExpanded());
        QVERIFY(!card->statusBadge()->isVisibleTo(card));
        QCOMPARE(fixture.audioCheck.runs, 0);

        // Opening the card by hand shows an enabled run button, no last-run text and no rows.
        card->expandButton()->click();
        QVERIFY(card->isExpanded());
        QVERIFY(card->runButton()->isVisibleTo(card));
        QVERIFY(card->runButton()->isEnabled());
        QCOMPARE(card->runText(), QStringLiteral("Run Diagnostic"));
        QVERIFY(labelText(card, "lastRun").isEmpty());
        QVERIFY(card->issueRows().isEmpty());
    }

    void quickCheckFindingOpensAndRuns()
    {
        PageFixture fixture;
        // The quick check reports a critical finding. holdRuns keeps the full run open so the
        // running state can be observed.
        fixture.audioCheck.issue = finding(
            Severity::critical, "Microphone Permission Denied", FixAction::openMicrophoneSettings);
        fixture.audioCheck.holdRuns = true;
        fixture.audioCheck.runResult
            = resultWith({ finding(Severity::critical, "Microphone Permission Denied",
                             FixAction::openMicrophoneSettings) },
                CaptureResult::notTested());
        auto page = makePage(fixture);
        auto* card = page->diagnosticsSection();
        // The finding alone opens the card and starts one full run.
        QTRY_VERIFY(card->isExpanded());
        QVERIFY(page->showingDiagnostics());
        QCOMPARE(fixture.audioCheck.runs, 1);
        QVERIFY(card->isRunning());
        QVERIFY(!card->runButton()->isEnabled());
        QCOMPARE(card->runText(), QStringLiteral("Running..."));

        // Releasing the held run delivers runResult to the card.
        fixture.audioCheck.finishRuns();
        QTRY_VERIFY(!card->isRunning());
        QVERIFY(card->runButton()->isEnabled());
        // The badge shows the issue count and turns red for a critical finding.
        QCOMPARE(card->statusBadge()->text(), QStringLiteral("1 issues"));
        QCOMPARE(card->statusBadge()->color(), NamedColor::red);
        QCOMPARE(card->issueRows().size(), 1);
        QCOMPARE(card->issueRows()[0]->findChild<SymbolLabel*>("severitySymbol")->symbolName(),
            QStringLiteral("exclamationmark.triangle.fill"));
        // A critical finding means the capture was skipped: no level box.
        QVERIFY(visible(card, "levelBox").isEmpty());
        QVERIFY(labelText(card, "lastRun").startsWith("Last run: "));
        // The time of day only, in hours and minutes.
        QVERIFY(!labelText(card, "lastRun").contains("2026"));
        QVERIFY(!labelText(card, "lastRun").contains(":00"));
        QVERIFY(labelText(card, "lastRun").contains("41"));
    }

    void healthyResult()
    {
        PageFixture fixture;
        fixture.audioCheck.runResult = resultWith({});
        auto page = makePage(fixture);
        auto* card = page->diagnosticsSection();
        // Opened and run by hand, because the quick check finds nothing here.
        card->setExpanded(true);
        card->runButton()->click();
        QTRY_VERIFY(card->diagnosticResult().has_value());
        QCOMPARE(card->statusBadge()->text(), QStringLiteral("Healthy"));
        QCOMPARE(card->statusBadge()->color(), NamedColor::green);
        QCOMPARE(visible(card, "allClear").size(), 1);
        QCOMPARE(visible(card, "levelBox").size(), 1);
        // One decimal: -23.46 reads -23.5.
        QCOMPARE(labelText(card, "averageLevel"), QStringLiteral("Avg: -23.5 dB"));
        QCOMPARE(labelText(card, "peakLevel"), QStringLiteral("Peak: -3.0 dB"));

        // A run without a successful capture has no level box; info findings stay healthy.
        fixture.audioCheck.runResult
            = resultWith({ finding(Severity::info, "Note") }, CaptureResult::noAudioCaptured());
        card->runButton()->click();
        // The wait is on the issue count, because the earlier result already has a value.
        QTRY_VERIFY(card->diagnosticResult()->issues.size() == 1);
        QCoreApplication::processEvents();
        QCOMPARE(card->statusBadge()->text(), QStringLiteral("Healthy"));
        QVERIFY(visible(card, "levelBox").isEmpty());
        QVERIFY(visible(card, "allClear").isEmpty());
        // An info finding is shown in blue.
        QCOMPARE(card->issueRows()[0]->findChild<SymbolLabel*>("severitySymbol")->color(),
            NamedColor::blue);
    }

    // A fix runs, then after half a second a new run starts; the old rows stay meanwhile.
    void fixThenRerun()
    {
        PageFixture fixture;
        fixture.audioCheck.runResult
            = resultWith({ finding(Severity::warning, "Selected Device Not Available",
                               FixAction::selectDefaultDevice),
                finding(Severity::warning, "Very Low Audio Level") });
        auto page = makePage(fixture);
        auto* card = page->diagnosticsSection();
        card->setExpanded(true);
        card->runDiagnostic();
        QTRY_COMPARE(card->issueRows().size(), 2);
        QCOMPARE(card->statusBadge()->text(), QStringLiteral("2 issues"));
        QVERIFY(card->issueRows()[0]->fixButton());
        QVERIFY(!card->issueRows()[1]->fixButton());
        QCOMPARE(card->issueRows()[0]->findChild<SymbolLabel*>("severitySymbol")->color(),
            NamedColor::orange);

        // The rerun after the fix is held so its running state can be checked.
        fixture.audioCheck.holdRuns = true;
        card->issueRows()[0]->fixButton()->click();
        QTRY_COMPARE(fixture.audioCheck.fixes, QList { FixAction::selectDefaultDevice });
        QCOMPARE(fixture.audioCheck.runs, 1);
        QVERIFY(card->runButton()->isEnabled());
        // The fake clock at 499 ms has not yet started a second run; one more millisecond reaches
        // 500 and starts it.
        fixture.clock.advance(std::chrono::milliseconds(499));
        QCOMPARE(fixture.audioCheck.runs, 1);
        fixture.clock.advance(std::chrono::milliseconds(1));
        QTRY_COMPARE(fixture.audioCheck.runs, 2);
        QVERIFY(card->isRunning());
        // The previous rows remain while the new run is pending.
        QCOMPARE(card->issueRows().size(), 2);

        fixture.audioCheck.runResult = resultWith({});
        fixture.audioCheck.finishRuns();
        QTRY_VERIFY(!card->isRunning());
        // The new, healthy result leaves the card open.
        QVERIFY(card->isExpanded());
    }

    // A run that ends after its page is gone changes nothing and does not crash.
    void runEndingAfterThePageIsGone()
    {
        PageFixture fixture;
        fixture.audioCheck.holdRuns = true;
        auto page = makePage(fixture);
        page->diagnosticsSection()->runDiagnostic();
        QCOMPARE(fixture.audioCheck.runs, 1);
        // The page is destroyed while its run is still held, and only then is the run finished.
        page.reset();
        fixture.audioCheck.finishRuns();
        QCoreApplication::processEvents();

        // A new visit starts closed, without a result, and checks again.
        auto again = makePage(fixture);
        // A new page runs its own quick check, the second one overall.
        QTRY_COMPARE(fixture.audioCheck.checks, 2);
        QVERIFY(!again->diagnosticsSection()->isExpanded());
        QVERIFY(!again->diagnosticsSection()->diagnosticResult());
    }

    // The fill runs linearly from 0 at -60 dB to 1 at 0 dB and is clamped outside that range. For
    // example, -20 gives 40 / 60 = 2/3 and -45 gives 15 / 60 = 0.25. The colour is green at -20 dB
    // and above, red at -45 dB and below, and yellow at -30 dB; the primary column stands for
    // yellow.
    void levelBar_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<float>("fraction");
        QTest::addColumn<NamedColor>("colour");
        QTest::newRow("-20 dB") << -20.0f << 2.0f / 3.0f << NamedColor::green;
        QTest::newRow("-30 dB is yellow") << -30.0f << 0.5f << NamedColor::primary;
        QTest::newRow("-45 dB is red") << -45.0f << 0.25f << NamedColor::red;
        QTest::newRow("-60 dB empty") << -60.0f << 0.0f << NamedColor::red;
        QTest::newRow("below the floor") << -200.0f << 0.0f << NamedColor::red;
        QTest::newRow("0 dB full") << 0.0f << 1.0f << NamedColor::green;
        QTest::newRow("above full scale") << 6.0f << 1.0f << NamedColor::green;
    }
    void levelBar()
    {
        QFETCH(float, level);
        QFETCH(float, fraction);
        QFETCH(NamedColor, colour);
        QCOMPARE(AudioLevelIndicator::fillFraction(level), fraction);
        // A default-constructed palette gives the theme colours to compare against.
        const QPalette palette;
        const QColor drawn = AudioLevelIndicator::fillColor(level, palette);
        // Yellow is the one colour the kit does not name.
        if (colour == NamedColor::primary) {
            QVERIFY(drawn != Theme::color(NamedColor::green, palette));
            QVERIFY(drawn != Theme::color(NamedColor::red, palette));
            // Yellow is recognised by a high red and green and a low blue.
            QVERIFY(drawn.red() > 200 && drawn.green() > 180 && drawn.blue() < 60);
        } else {
            QCOMPARE(drawn, Theme::color(colour, palette));
        }
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestSoundSettingsView)
#include "tst_soundsettingsview.moc"
