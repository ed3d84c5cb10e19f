/*
 * Exercises ConfigurationView built on a PageFixture's settings, launch-at-login helper and
 * shortcut store, checking the widgets each section shows and what reaches the store after a
 * click. storedSettings parses the userSettings record, so a test sees the written JSON rather
 * than the in-memory settings object. settleWrites together with a valueChanged spy counts the
 * writes. Tests about shortcuts create a HotkeyService alongside the page, and the reset test
 * reads the grabs left on the fixture's keyboard. The launch-at-login tests pair the page with the
 * settings window, or with a login item that refuses, to see both switches stay in step.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/StoreWrites.h"
#include "desktop/HotkeyService.h"
#include "dictation/AIService.h"
#include "platform/XdgAutostartEntry.h"
#include "support/PageFixture.h"
#include "support/SettingsWindowRig.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/Divider.h"
#include "ui/kit/ShortcutRecorder.h"
#include "ui/kit/ShortcutRow.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/pages/configuration/ConfigurationView.h"
#include "ui/pages/configuration/KeyboardShortcutsSection.h"
#include "ui/pages/configuration/LanguageSettingsSection.h"
#include "ui/pages/configuration/RecordingModeRow.h"
#include "ui/pages/configuration/RecordingModeSection.h"
#include "ui/pages/configuration/RecordingWindowStyleSection.h"
#include "ui/pages/configuration/StartupOptionsSection.h"
#include "ui/pages/configuration/WindowStyleRow.h"

using platform::KeyCombination;

namespace {

// Shown on purpose: isVisible checks on children, such as the translation note, would all report
// false under a hidden page.
std::unique_ptr<ConfigurationView> makePage(PageFixture& fixture)
{
    auto page = std::make_unique<ConfigurationView>(
        fixture.settings, fixture.launchAtLogin, fixture.shortcuts);
    page->resize(700, 1600);
    page->show();
    return page;
}

// The settings record as stored.
QJsonObject storedSettings(PageFixture& fixture)
{
    // A missing record becomes empty bytes, which parse to an empty object, so value() on any key
    // then gives an undefined value rather than failing.
    return QJsonDocument::fromJson(fixture.store.data("userSettings").value_or(QByteArray()))
        .object();
}

// One line per row as title|description|symbol, with |selected added for the chosen row, so one
// comparison checks text, icon and mark together.
QStringList rowTitles(const QList<OptionRow*>& rows)
{
    QStringList titles;
    for (auto* row : rows)
        titles << row->titleLabel()->text() + "|" + row->descriptionLabel()->text() + "|"
                + row->symbolLabel()->symbolName() + (row->isSelected() ? "|selected" : "");
    return titles;
}

// Turns a list of a concrete row type into OptionRow pointers for rowTitles; needs Row* to convert
// to OptionRow*.
template <typename Row> QList<OptionRow*> asOptionRows(const QList<Row*>& rows)
{
    return QList<OptionRow*>(rows.begin(), rows.end());
}

void click(QWidget* widget)
{
    QTest::mouseClick(
        widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

} // namespace

// The Configuration page: shortcuts with their reset, the option rows, the language rules and
// the start-up switches, each written to the settings at once.
class TestConfigurationView : public QObject
{
    Q_OBJECT
private slots:
    void optionRowsShowTheirTables()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        // On a fresh fixture Toggle is the chosen recording mode and Mini the chosen window style.
        QCOMPARE(rowTitles(asOptionRows(page->recordingModeSection()->rows())),
            (QStringList { "Push to Talk|Hold hotkey to record, release to stop|hand.tap",
                "Toggle|Press hotkey to start/stop recording|power|selected",
                "Voice Activated|Automatically starts when voice is detected|waveform" }));
        QCOMPARE(rowTitles(asOptionRows(page->windowStyleSection()->rows())),
            (QStringList {
                "Classic|Full recording overlay with all controls|rectangle.expand.vertical",
                "Mini|Compact waveform-only overlay|rectangle.compress.vertical|selected",
                "None|No overlay (tray icon only)|menubar.rectangle" }));
        // A divider between two rows, none under the last.
        QCOMPARE(page->recordingModeSection()->findChildren<Divider*>().size(), 2);
        QCOMPARE(page->windowStyleSection()->findChildren<Divider*>().size(), 2);
        // mapTo gives each widget's top-left corner in page coordinates, so positions inside
        // different parents can be compared.
        auto* last = page->recordingModeSection()->rows().last();
        for (auto* divider : page->recordingModeSection()->findChildren<Divider*>())
            QVERIFY(
                divider->mapTo(page.get(), QPoint()).y() < last->mapTo(page.get(), QPoint()).y());
    }

    // Choosing a row stores it at once and moves the mark; choosing the chosen one stores again.
    void choosingARowStoresIt()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        auto* pushToTalk = page->recordingModeSection()->rows().first();
        // The store is read straight after the click, with no settle, so the recordingMode write
        // must already be there.
        click(pushToTalk);
        QCOMPARE(
            storedSettings(fixture).value("recordingMode").toString(), QString("Push to Talk"));
        QVERIFY(pushToTalk->isSelected());
        QCOMPARE(pushToTalk->symbolLabel()->color(), NamedColor::blue);
        QVERIFY(!page->recordingModeSection()->rows()[1]->isSelected());

        // Pending writes are flushed before the spy starts, so the spy counts only what the Mini
        // click causes.
        settleWrites(fixture.store);
        QSignalSpy saves(&fixture.store, &platform::UserDefaults::valueChanged);
        // Mini is already the chosen style on a fresh page; the spy must then see exactly one
        // write, neither zero nor two.
        auto* mini = page->windowStyleSection()->rows()[1];
        click(mini);
        settleWrites(fixture.store);
        QCOMPARE(saves.count(), 1);
        QVERIFY(mini->isSelected());
        click(page->windowStyleSection()->rows()[2]);
        QCOMPARE(storedSettings(fixture).value("recordingWindowStyle").toString(), QString("None"));
    }

    void shortcutRowsAreBoundToTheirNames()
    {
        PageFixture fixture;
        HotkeyService hotkeys(fixture.shortcuts, fixture.settings, fixture.accessibility);
        auto page = makePage(fixture);
        QStringList rows;
        for (auto* row : page->shortcutsSection()->findChildren<ShortcutRow*>()) {
            // Each row's content is its recorder; name() matches the suffix of the globalShortcut_
            // keys the reset test reads.
            auto* recorder = qobject_cast<ShortcutRecorder*>(row->content());
            rows << row->label()->text() + "|" + row->description()->text() + "|" + recorder->name()
                    + "|" + recorder->fieldText();
        }
        QCOMPARE(rows,
            (QStringList {
                "Push-to-Talk|Hold to record, release to transcribe|pushToTalk|Ctrl+Shift+Space",
                "Toggle Recording|Press to start/stop recording|toggleRecording|Ctrl+Shift+R",
                "Cancel Recording|Cancel current recording|cancelRecording|Escape" }));
        QCOMPARE(page->shortcutsSection()->findChildren<Divider*>().size(), 2);
    }

    // After other shortcuts for all three names, the reset stores the defaults (twice the
    // same), the recorders show them and the keyboard holds the two that are always grabbed.
    void resetToDefaults()
    {
        PageFixture fixture;
        HotkeyService hotkeys(fixture.shortcuts, fixture.settings, fixture.accessibility);
        auto page = makePage(fixture);
        const auto recorders = page->shortcutsSection()->recorders();
        const QList<Qt::Key> keys { Qt::Key_A, Qt::Key_B, Qt::Key_C };
        // Each recorder is put into recording before its key click; Ctrl+Alt with A, B or C gives
        // every recorder a chord unlike its default.
        for (int i = 0; i < 3; ++i) {
            recorders[i]->startRecording();
            QTest::keyClick(recorders[i]->field(), keys[i], Qt::ControlModifier | Qt::AltModifier);
        }
        QCOMPARE(recorders[2]->fieldText(), QString("Ctrl+Alt+C"));
        // The second press must leave the same stored JSON, field texts and grabs as the first, so
        // the reset is repeatable.
        for (int press = 0; press < 2; ++press) {
            click(page->shortcutsSection()->resetButton());
            QCOMPARE(fixture.store.string("globalShortcut_pushToTalk"),
                QString(R"({"carbonKeyCode":49,"carbonModifiers":4608})"));
            QCOMPARE(fixture.store.string("globalShortcut_toggleRecording"),
                QString(R"({"carbonKeyCode":15,"carbonModifiers":4608})"));
            QCOMPARE(fixture.store.string("globalShortcut_cancelRecording"),
                QString(R"({"carbonKeyCode":53,"carbonModifiers":0})"));
            QCOMPARE(recorders[0]->fieldText(), QString("Ctrl+Shift+Space"));
            QCOMPARE(recorders[1]->fieldText(), QString("Ctrl+Shift+R"));
            QCOMPARE(recorders[2]->fieldText(), QString("Escape"));
            const int ctrlShift = KeyCombination::controlKey | KeyCombination::shiftKey;
            // Compared in order: the push-to-talk chord first, then the toggle-recording chord.
            QCOMPARE(fixture.keyboard.grabbed,
                (QList<KeyCombination> { { 49, ctrlShift }, { 15, ctrlShift } }));
        }
    }

    void languageRules_data()
    {
        QTest::addColumn<TranscriptionLanguage>("language");
        QTest::addColumn<bool>("translate");
        QTest::addColumn<bool>("toggleEnabled");
        QTest::addColumn<bool>("noteShown");
        using L = TranscriptionLanguage;
        // With English the toggle is disabled and the note hidden even while translation is stored
        // on; the toggle still shows the stored value.
        QTest::newRow("English, translation stored on") << L::english << true << false << false;
        QTest::newRow("English") << L::english << false << false << false;
        // Auto-detect and German both enable the toggle; the note shows only while translation is
        // on.
        QTest::newRow("Auto-detect, translating") << L::autoDetect << true << true << true;
        QTest::newRow("Auto-detect") << L::autoDetect << false << true << false;
        QTest::newRow("German, translating") << L::german << true << true << true;
    }
    void languageRules()
    {
        QFETCH(TranscriptionLanguage, language);
        QFETCH(bool, translate);
        QFETCH(bool, toggleEnabled);
        QFETCH(bool, noteShown);
        PageFixture fixture;
        fixture.settings.setTranscriptionLanguage(language);
        fixture.settings.setTranslateToEnglish(translate);
        auto page = makePage(fixture);
        auto* section = page->languageSection();
        QCOMPARE(section->languagePicker()->currentText(), displayName(language));
        QCOMPARE(section->translateToggle()->isChecked(), translate);
        QCOMPARE(section->translateToggle()->isEnabled(), toggleEnabled);
        // A disabled toggle's row is drawn at half opacity, an enabled one at full.
        QCOMPARE(section->translateRowOpacity(), toggleEnabled ? 1.0 : 0.5);
        QCOMPARE(section->translationNote()->isVisible(), noteShown);
        // The multilingual hint shows in every row of the table, whatever the language.
        QVERIFY(section->multilingualHint()->isVisible());
    }

    // Picking a language stores it and re-applies the rules; English keeps a stored
    // translation choice.
    void pickingALanguage()
    {
        PageFixture fixture;
        fixture.settings.setTranslateToEnglish(true);
        auto page = makePage(fixture);
        auto* picker = page->languageSection()->languagePicker();
        QCOMPARE(picker->count(), 14);
        QCOMPARE(picker->itemText(0), QString("English"));
        QCOMPARE(picker->itemText(13), QString("Auto-detect"));
        QVERIFY(!page->languageSection()->translationNote()->isVisible());
        // Emitting activated directly runs the page's handler as a user's choice would, without
        // opening the popup; index 13 is Auto-detect, stored as "auto".
        picker->activated(13);
        QCOMPARE(
            storedSettings(fixture).value("transcriptionLanguage").toString(), QString("auto"));
        QVERIFY(page->languageSection()->translateToggle()->isEnabled());
        QVERIFY(page->languageSection()->translationNote()->isVisible());
        // Turning translation off while auto-detect is chosen writes false and hides the note.
        page->languageSection()->translateToggle()->click();
        QCOMPARE(storedSettings(fixture).value("translateToEnglish").toBool(), false);
        QVERIFY(!page->languageSection()->translationNote()->isVisible());
        // translateToEnglish is already false here, so choosing English is checked to leave it
        // false.
        picker->activated(0);
        QCOMPARE(fixture.settings.transcriptionLanguage(), TranscriptionLanguage::english);
        QCOMPARE(fixture.settings.translateToEnglish(), false);
    }

    void startupSwitchesStoreTheirSettings()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        auto* launch = page->startupSection()->launchAtLoginToggle();
        auto* dock = page->startupSection()->showInDockToggle();
        QCOMPARE(launch->text(), QString("Launch Quillmar at login"));
        // Fresh defaults: launch at login off, show in dock on.
        QVERIFY(!launch->isChecked());
        QVERIFY(dock->isChecked());
        launch->click();
        // Each click writes through to the stored record at once.
        QCOMPARE(storedSettings(fixture).value("launchAtLogin").toBool(), true);
        dock->click();
        QCOMPARE(storedSettings(fixture).value("showInDock").toBool(), false);
        // A change made elsewhere shows here.
        fixture.settings.setShowInDock(true);
        QVERIFY(dock->isChecked());
    }

    // Both "Launch at Login" switches write the autostart entry through one path and show
    // the entry: a change in one window shows in the other at once.
    void launchAtLoginWritesTheAutostartEntryFromEitherWindow()
    {
        PageFixture fixture;
        QTemporaryDir config;
        // The entry lives under a temporary config directory with a fixed executable path, so the
        // file's existence is the switch's state on disk.
        platform::XdgAutostartEntry entry(config.path(), QStringLiteral("/usr/bin/quillmar"));
        // A single LaunchAtLogin object is given to both the page and the settings window, which
        // is the shared path both switches use.
        LaunchAtLogin launchAtLogin(fixture.settings, entry);
        ConfigurationView page(fixture.settings, launchAtLogin, fixture.shortcuts);
        page.resize(700, 1600);
        page.show();
        SettingsWindowRig rig(fixture);
        SettingsView window(rig.services(launchAtLogin));
        window.show();
        auto* onPage = page.startupSection()->launchAtLoginToggle();
        // The window's switch is found by its object name.
        auto* inWindow = window.findChild<QCheckBox*>("launchAtLogin");
        QVERIFY(inWindow);

        // x = 8 keeps the click at the left end of the check box, where the indicator sits.
        QTest::mouseClick(onPage, Qt::LeftButton, {}, QPoint(8, onPage->height() / 2));
        QVERIFY(QFile::exists(entry.filePath()));
        QVERIFY(fixture.settings.launchAtLogin());
        QVERIFY(onPage->isChecked());
        QVERIFY(inWindow->isChecked());

        QTest::mouseClick(inWindow, Qt::LeftButton, {}, QPoint(8, inWindow->height() / 2));
        // Unchecking in the window deletes the entry file and clears the setting, and the page's
        // switch follows.
        QVERIFY(!QFile::exists(entry.filePath()));
        QVERIFY(!fixture.settings.launchAtLogin());
        QVERIFY(!inWindow->isChecked());
        QVERIFY(!onPage->isChecked());
    }

    // A login item the system refuses: the page's switch goes back and says why.
    void refusedLaunchAtLoginRevertsThePageSwitch()
    {
        PageFixture fixture;
        // Setting a refusal makes the login item turn the change down with this text as the
        // reason.
        fixture.loginItem.refusal = QStringLiteral("Read-only file system");
        auto page = makePage(fixture);
        auto* launch = page->startupSection()->launchAtLoginToggle();
        QTest::mouseClick(launch, Qt::LeftButton, {}, QPoint(8, launch->height() / 2));
        QVERIFY(!launch->isChecked());
        QVERIFY(!fixture.settings.launchAtLogin());
        auto* failure = page->findChild<StyledLabel*>("launchAtLoginFailure");
        QVERIFY(failure && failure->isVisible());
        // The message is the fixed prefix followed by the refusal text.
        QCOMPARE(failure->text(),
            QStringLiteral("Failed to set launch at login: Read-only file system"));
        // The next attempt that works clears the message.
        fixture.loginItem.refusal.reset();
        QTest::mouseClick(launch, Qt::LeftButton, {}, QPoint(8, launch->height() / 2));
        QVERIFY(launch->isChecked());
        QVERIFY(!failure->isVisible());
    }

    // Showing the page writes nothing, whatever is stored.
    void showingThePageWritesNothing()
    {
        PageFixture fixture;
        HotkeyService hotkeys(fixture.shortcuts, fixture.settings, fixture.accessibility);
        fixture.settings.setTranscriptionLanguage(TranscriptionLanguage::french);
        fixture.settings.setTranslateToEnglish(true);
        fixture.settings.setRecordingMode(RecordingMode::voiceActivated);
        // Taken after the settings are stored, so only writes caused by building and showing the
        // page could change it.
        const auto before = fixture.storeSnapshot();
        auto page = makePage(fixture);
        // Gives deferred work of the page a turn before the comparison.
        QApplication::processEvents();
        QCOMPARE(fixture.storeSnapshot(), before);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestConfigurationView)
#include "tst_configurationview.moc"
