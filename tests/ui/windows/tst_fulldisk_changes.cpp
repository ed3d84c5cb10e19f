#include <memory>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "desktop/NotificationService.h"
#include "desktop/SaveFailureNotice.h"
#include "support/FakeNotificationCenter.h"
#include "support/PageFixture.h"
#include "support/SettingsWindowRig.h"
#include "support/TinyDisk.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/ProminentButton.h"
#include "ui/pages/vocabulary/DictionaryView.h"
#include "ui/pages/vocabulary/DictionaryWordSheet.h"
#include "ui/windows/SettingsView.h"

using namespace std::chrono_literals;

// Changes a user makes in the windows while the disk is full: each is told, kept, and saved
// once there is room, without being made again.
namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void showTab(SettingsView& view, const QString& title)
{
    for (int i = 0; i < view.tabs()->count(); ++i)
        if (view.tabs()->tabText(i) == title) view.tabs()->setCurrentIndex(i);
}

// What the windows on one full disk work on, with the failure notice watching the store.
struct FullDisk
{
    TinyDisk disk { 256 * 1024 };
    std::unique_ptr<PageFixture> page;
    FakeNotificationCenter center;
    NotificationService notifications { center, [] {} };
    SaveFailureNotice saveFailures { notifications };

    FullDisk()
    {
        if (!disk.isMounted()) return;
        page = std::make_unique<PageFixture>(disk.path() + "/defaults");
        saveFailures.watch(page->store);
    }
    QString folder() const { return disk.path() + "/defaults"; }
    QStringList bodies() const
    {
        QStringList texts;
        for (const auto& posted : center.posted)
            texts.append(posted.title + ": " + posted.body);
        return texts;
    }
};

// Ticks "Show processing stats" on the settings window's Output tab.
void tickProcessingStats(SettingsWindowRig& rig)
{
    SettingsView view(rig.services());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    showTab(view, "Output");
    auto* box = view.findChild<QCheckBox*>("showProcessingStats");
    QVERIFY(box && box->isVisible());
    QVERIFY(!box->isChecked());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(box->isChecked());
}

// Adds a word through the Vocabulary page's sheet, typed and confirmed with Return.
void addWord(PageFixture& page, const QString& word)
{
    DictionaryView view(page.dictionary);
    view.show();
    QTest::mouseClick(view.addButton(), Qt::LeftButton);
    auto* sheet = qobject_cast<DictionaryWordSheet*>(view.sheet());
    QVERIFY(sheet);
    QTest::keyClicks(sheet->wordField(), word);
    QTest::keyClick(sheet->wordField(), Qt::Key_Return);
    QVERIFY(page.dictionary.words().size() >= 1);
}

} // namespace

class TestFullDiskChanges : public QObject
{
    Q_OBJECT

private slots:
    // Ticked on a full disk, the box showed ticked while userSettings.json kept false, after
    // quitting too, and a later start undid the change; the vocabulary word went the same way,
    // and no notice named either once another record had failed first.
    void changesInTheWindowsAreSavedOnceThereIsRoom_data()
    {
        QTest::addColumn<bool>("atQuit");
        QTest::newRow("room again before the retry") << false;
        QTest::newRow("room again, then quit") << true;
    }
    void changesInTheWindowsAreSavedOnceThereIsRoom()
    {
        QFETCH(bool, atQuit);
        FullDisk full;
        QVERIFY2(full.disk.isMounted(), qPrintable(full.disk.error()));
        PageFixture& page = *full.page;
        page.settings.setWritingStyle(WritingStyle::formal); // something stored already
        page.dictionary.addWord("Kubernetes", std::nullopt, WordCategory::technical);
        page.statistics.record("one two three", 1.5);
        page.store.waitForWrites();
        QCoreApplication::processEvents();
        // The app's services are up before the disk fills (the shortcuts' record is written).
        auto windowRig = std::make_unique<SettingsWindowRig>(page);
        page.store.waitForWrites();
        QCoreApplication::processEvents();
        const QByteArray settingsBefore = fileBytes(page.store.pathFor(UserSettings::storageKey));
        full.disk.fill();

        // The statistics fail first; each record after it is told all the same.
        page.statistics.record("four five", 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(full.center.posted.size(), 1, 30000);
        tickProcessingStats(*windowRig);
        QTRY_COMPARE_WITH_TIMEOUT(full.center.posted.size(), 2, 30000);
        addWord(page, "Quillmar");
        QTRY_COMPARE_WITH_TIMEOUT(full.center.posted.size(), 3, 30000);
        QCOMPARE(full.bodies(),
            (QStringList {
                "Quillmar - Cannot Save: Your statistics could not be saved: No space left on "
                "device. What was saved before is kept. Free some disk space: the change is "
                "saved as soon as there is room.",
                "Quillmar - Cannot Save: Your settings could not be saved: No space left on "
                "device. What was saved before is kept. Free some disk space: the change is "
                "saved as soon as there is room.",
                "Quillmar - Cannot Save: Your vocabulary could not be saved: No space left on "
                "device. What was saved before is kept. Free some disk space: the change is "
                "saved as soon as there is room." }));
        page.store.waitForWrites();
        QCOMPARE(fileBytes(page.store.pathFor(UserSettings::storageKey)), settingsBefore);

        full.disk.release();
        if (atQuit) {
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        } else {
            page.clock.advance(30s);
        }
        page.store.waitForWrites();
        QVERIFY(fileBytes(page.store.pathFor(UserSettings::storageKey))
                    .contains(R"("showProcessingStats":true)"));

        // The next start has every change.
        windowRig.reset();
        full.page.reset();
        PageFixture again(full.folder());
        QVERIFY(again.settings.showProcessingStats());
        QCOMPARE(again.settings.writingStyle(), WritingStyle::formal);
        QStringList words;
        for (const auto& entry : again.dictionary.words())
            words.append(entry.word);
        words.sort();
        QCOMPARE(words, (QStringList { "Kubernetes", "Quillmar" }));
        QCOMPARE(again.statistics.totalTranscriptions(), 2);
        QCOMPARE(full.center.posted.size(), 3);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestFullDiskChanges)
#include "tst_fulldisk_changes.moc"
