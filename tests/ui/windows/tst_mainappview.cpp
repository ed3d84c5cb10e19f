/*
 * Widget tests for the main window, each slot building a PageFixture with fake services and a
 * MainAppView over them, then reading state back through widgets found by object name ("sidebar",
 * "sidebarColumn", "detail", "versionLabel", "modelStatusText"). The two helpers flatten the
 * sidebar and the microphone menu into string lists, so a whole order is checked with one
 * QCOMPARE. Each data-driven slot pairs a _data function with a slot that fetches the same columns
 * in the same order. Store snapshots taken before the view is built show that building, opening
 * menus or switching pages writes nothing.
 */
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QTest>

#include "support/PageFixture.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/StyledLabel.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MicrophoneToolbarButton.h"
#include "ui/windows/ModelStatusButton.h"

namespace {

// The sidebar's rows as shown: group titles in brackets.
QStringList sidebarRows(const MainAppView& view)
{
    QStringList rows;
    auto* sidebar = view.findChild<QListWidget*>(QStringLiteral("sidebar"));
    for (int i = 0; i < sidebar->count(); ++i) {
        const QListWidgetItem* item = sidebar->item(i);
        // Rows that cannot be selected are group titles and come out bracketed, so "Main" the
        // group reads "[Main]" while "Home" the page reads plainly.
        rows << (item->flags() & Qt::ItemIsSelectable ? item->text()
                                                      : QStringLiteral("[%1]").arg(item->text()));
    }
    return rows;
}

QStringList menuEntries(MicrophoneToolbarButton* button)
{
    QStringList entries;
    // The menu is read only after aboutToShow is emitted by hand, as it would be when the menu
    // opens, so entries the button fills in on opening are present.
    emit button->menu()->aboutToShow();
    for (QAction* action : button->menu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("---")
                                          : action->text() + (action->isChecked() ? " ✓" : ""));
    return entries;
}

} // namespace

// The main window's content: sidebar groups, the page switch with its administrator gate,
// sizes, the toolbar's microphone menu and model status, and that no page writes settings.
class TestMainAppView : public QObject
{
    Q_OBJECT
private slots:
    void sectionsGroupsAndOrder()
    {
        PageFixture fixture;
        MainAppView view(fixture.services(), fixture.dictation);
        // Signed out, there are four groups and ten page rows; "Admin Dashboard" joins only for an
        // administrator.
        QCOMPARE(sidebarRows(view),
            QStringList({ "[Main]", "Home", "History", "Stats", "[Customization]", "Shortcuts",
                "Vocabulary", "Output Format", "[Settings]", "Configuration", "Sound", "Models",
                "[Account]", "Account" }));
        QCOMPARE(view.selectedSection(), NavigationSection::home);
        QCOMPARE(
            view.findChild<QListWidget*>("sidebar")->currentItem()->text(), QStringLiteral("Home"));
        QCOMPARE(view.findChild<StyledLabel*>("versionLabel")->text(), QStringLiteral("v1.0"));
    }

    void rawValues()
    {
        // Raw values are the sidebar titles, matched with exact case: "Stats" works, while "stats"
        // and the enum-like "statistics" give nullopt.
        QCOMPARE(navigationSectionFromRawValue("Stats"), NavigationSection::statistics);
        QCOMPARE(navigationSectionFromRawValue("Output Format"), NavigationSection::style);
        QCOMPARE(navigationSectionFromRawValue("stats"), std::nullopt);
        QCOMPARE(navigationSectionFromRawValue("statistics"), std::nullopt);
        // Eleven sections are the ten rows above plus the admin page; the loop checks that each
        // title maps back to its own section.
        QCOMPARE(allNavigationSections().size(), 11);
        for (const auto section : allNavigationSections())
            QCOMPARE(navigationSectionFromRawValue(rawValue(section)), section);
    }

    void administratorGate_data()
    {
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<bool>("admin");
        // Every row starts from the first listed address: letter case is ignored, but surrounding
        // spaces are not trimmed, and empty or absent addresses never pass.
        const QString listed = MainAppView::superAdminEmails().first();
        QTest::newRow("listed address") << std::optional(listed) << true;
        QTest::newRow("other letter case") << std::optional(listed.toUpper()) << true;
        QTest::newRow("leading space") << std::optional(" " + listed) << false;
        QTest::newRow("trailing space") << std::optional(listed + " ") << false;
        QTest::newRow("empty address") << std::optional(QString()) << false;
        QTest::newRow("someone else") << std::optional(QStringLiteral("user@example.com")) << false;
        QTest::newRow("signed out") << std::optional<QString>() << false;
    }
    void administratorGate()
    {
        QFETCH(std::optional<QString>, email);
        QFETCH(bool, admin);
        PageFixture fixture;
        // The "signed out" row leaves the optional empty, so signIn is never called.
        if (email) fixture.signIn.signIn(*email);
        MainAppView view(fixture.services(), fixture.dictation);
        QCOMPARE(view.isSuperAdmin(), admin);
        QCOMPARE(sidebarRows(view).contains("Admin Dashboard"), admin);
        // The admin row is titled "Admin Dashboard", so the shorter raw-looking "Admin" must not
        // appear as a row.
        QVERIFY(!sidebarRows(view).contains("Admin"));
        // The page switch asks the gate too.
        view.setSelectedSection(NavigationSection::admin);
        // A refused request falls back to home rather than keeping the admin page.
        QCOMPARE(
            view.selectedSection(), admin ? NavigationSection::admin : NavigationSection::home);
    }

    void gateFollowsSignInChanges()
    {
        PageFixture fixture;
        MainAppView view(fixture.services(), fixture.dictation);
        QVERIFY(!sidebarRows(view).contains("Admin Dashboard"));
        fixture.signIn.signIn(MainAppView::superAdminEmails().first());
        // The row is added to the live view at the end, without building a new MainAppView, so the
        // gate follows sign-in changes.
        QCOMPARE(sidebarRows(view).last(), QStringLiteral("Admin Dashboard"));
        view.setSelectedSection(NavigationSection::admin);
        QCOMPARE(view.selectedSection(), NavigationSection::admin);
        // Signing out while the dashboard is shown takes the user home.
        fixture.signIn.signOut();
        QCOMPARE(view.selectedSection(), NavigationSection::home);
        QVERIFY(!sidebarRows(view).contains("Admin Dashboard"));
        QCOMPARE(
            view.findChild<QListWidget*>("sidebar")->currentItem()->text(), QStringLiteral("Home"));
    }

    void freshPageOnEverySelection()
    {
        PageFixture fixture;
        MainAppView view(fixture.services(), fixture.dictation);
        auto* sidebar = view.findChild<QListWidget*>("sidebar");
        // A QPointer turns null once its widget is destroyed, which is how the old page's removal
        // is seen.
        const QPointer<QWidget> first = view.currentPage();
        sidebar->setCurrentItem(sidebar->findItems("Vocabulary", Qt::MatchExactly).first());
        QCOMPARE(view.selectedSection(), NavigationSection::dictionary);
        sidebar->setCurrentItem(sidebar->findItems("Home", Qt::MatchExactly).first());
        QCOMPARE(view.selectedSection(), NavigationSection::home);
        QVERIFY(view.currentPage() != first.data());
        // The old page goes away through deferred deletion, so DeferredDelete events are sent
        // before checking the pointer.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        // A group title is not a page.
        sidebar->setCurrentRow(0);
        QCOMPARE(view.selectedSection(), NavigationSection::home);
    }

    void minimumSizes()
    {
        PageFixture fixture;
        MainAppView view(fixture.services(), fixture.dictation);
        // A 200 by 200 request is below the minimum, so once shown the window is at least 700 by
        // 500.
        view.resize(200, 200);
        view.show();
        QVERIFY(view.width() >= 700 && view.height() >= 500);
        QCOMPARE(view.minimumSize(), QSize(700, 500));
        auto* sidebar = view.findChild<QWidget*>("sidebarColumn");
        QCOMPARE(sidebar->minimumWidth(), 180);
        QCOMPARE(sidebar->maximumWidth(), 250);
        QCOMPARE(view.findChild<QWidget*>("detail")->minimumWidth(), 500);
        view.resize(1400, 800);
        // Layout requests are flushed so the widths checked below reflect the 1400-wide window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(sidebar->width() <= 250);
        QVERIFY(view.findChild<QWidget*>("detail")->width() >= 500);
    }

    void microphoneMenu_data()
    {
        QTest::addColumn<int>("devices");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("entries");
        // With no device the menu still has the separator and "Refresh Devices", and the label
        // asks for a choice.
        QTest::newRow("no device")
            << 0 << "Select Microphone" << QStringList({ "---", "Refresh Devices" });
        QTest::newRow("one device")
            << 1 << "Desk & Mic"
            << QStringList({ "Desk && Mic  (Default) ✓", "---", "Refresh Devices" });
        // Two sources share the name "Headset" with different ids, so a choice must be told apart
        // by id, not by text.
        QTest::newRow("three devices, the same name twice")
            << 3 << "Desk & Mic"
            << QStringList(
                   { "Desk && Mic  (Default) ✓", "Headset", "Headset", "---", "Refresh Devices" });
    }
    void microphoneMenu()
    {
        QFETCH(int, devices);
        QFETCH(QString, label);
        QFETCH(QStringList, entries);
        PageFixture fixture;
        const QList<platform::AudioSourceInfo> sources { FakeAudioDeviceBackend::source(
                                                             "desk", "Desk & Mic", 1),
            FakeAudioDeviceBackend::source("headset-1", "Headset", 2),
            FakeAudioDeviceBackend::source("headset-2", "Headset", 3) };
        // mid(0, devices) keeps the first 0, 1 or 3 sources, desk always first.
        fixture.deviceBackend.sourceList = sources.mid(0, devices);
        fixture.deviceBackend.defaultName = QStringLiteral("desk");
        fixture.devices.refreshDevices();
        // Taken before the view exists, so building it and opening its menu must leave every store
        // as it was.
        const auto before = fixture.storeSnapshot();
        MainAppView view(fixture.services(), fixture.dictation);
        auto* button = view.findChild<MicrophoneToolbarButton*>();
        QCOMPARE(button->labelText(), label);
        QCOMPARE(menuEntries(button), entries);
        QCOMPARE(fixture.storeSnapshot(), before);
        // Only the three-device row goes on to choose and refresh.
        if (devices < 3) return;

        // Choosing the second "Headset" checks only that one and stores its identifier.
        button->menu()->actions().at(2)->trigger();
        QCOMPARE(fixture.devices.selectedDevice()->id, QStringLiteral("headset-2"));
        // Both the device service and userSettings receive "headset-2", confirming the menu passes
        // the id of the entry picked, not its name.
        QCOMPARE(fixture.settings.selectedInputDeviceID(), QStringLiteral("headset-2"));
        QVERIFY(fixture.storedKeys().contains("userSettings"));
        // The default marker stays on the desk entry while the tick moves to the chosen Headset.
        QCOMPARE(menuEntries(button),
            QStringList(
                { "Desk && Mic  (Default)", "Headset", "Headset ✓", "---", "Refresh Devices" }));
        QCOMPARE(button->labelText(), QStringLiteral("Headset"));

        // "Refresh Devices" reads the sound server again.
        fixture.deviceBackend.sourceList = sources.mid(0, 1);
        // After the refresh only the desk source remains, so the chosen headset is gone and the
        // label goes back to "Desk & Mic".
        button->menu()->actions().last()->trigger();
        QCOMPARE(fixture.devices.availableDevices().size(), 1);
        QCOMPARE(button->labelText(), QStringLiteral("Desk & Mic"));
    }

    void modelStatus_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<std::optional<WhisperModelVariant>>("model");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ready");
        // Not loaded reads "No Model", but loaded without a recorded variant reads "No model
        // loaded", so the two cases show different text.
        QTest::newRow("nothing loaded")
            << false << std::optional<WhisperModelVariant>() << false << "No Model" << false;
        QTest::newRow("loaded") << true << std::optional(WhisperModelVariant::smallEn) << false
                                << "Small (English)" << true;
        QTest::newRow("ready, no variant recorded")
            << true << std::optional<WhisperModelVariant>() << false << "No model loaded" << true;
        // The model in use stays ready and named while another loads to replace it.
        QTest::newRow("another loading") << true << std::optional(WhisperModelVariant::base) << true
                                         << "Base (Multilingual)" << true;
        // Loading alone, with nothing loaded yet, neither names a model nor counts as ready.
        QTest::newRow("first load")
            << false << std::optional<WhisperModelVariant>() << true << "No Model" << false;
    }
    void modelStatus()
    {
        QFETCH(bool, loaded);
        QFETCH(std::optional<WhisperModelVariant>, model);
        QFETCH(bool, loading);
        QFETCH(QString, text);
        QFETCH(bool, ready);
        PageFixture fixture;
        MainAppView view(fixture.services(), fixture.dictation);
        // Loaded state is set before loading, the order in which a replacement load would run.
        fixture.dictation.setLoaded(loaded, model);
        fixture.dictation.setLoading(loading);
        auto* status = view.findChild<ModelStatusButton*>();
        QCOMPARE(status->statusText(), text);
        QCOMPARE(status->isReady(), ready);
        QCOMPARE(status->findChild<StyledLabel*>("modelStatusText")->text(), text);
    }

    // Showing any page, with data in every store, writes nothing.
    void showingPagesWritesNothing()
    {
        PageFixture fixture;
        // Signed in as an administrator, so the loop below can open the admin page; otherwise it
        // would fall back to home and the section comparison would fail.
        fixture.signIn.signIn(MainAppView::superAdminEmails().first());
        fixture.dictionary.addWord("Quillmar", std::nullopt, WordCategory::brand);
        fixture.quickPhrases.addPhrase("sig", "Best regards", std::nullopt);
        fixture.deviceBackend.sourceList = { FakeAudioDeviceBackend::source("desk", "Desk", 1) };
        fixture.devices.refreshDevices();
        const auto before = fixture.storeSnapshot();
        MainAppView view(fixture.services(), fixture.dictation);
        view.show();
        for (const auto section : allNavigationSections()) {
            view.setSelectedSection(section);
            QCOMPARE(view.selectedSection(), section);
            // Letting queued events run after each switch gives any deferred write a chance to
            // land before the final snapshot is compared.
            QTest::qWait(0);
        }
        QCOMPARE(fixture.storeSnapshot(), before);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestMainAppView)
#include "tst_mainappview.moc"
