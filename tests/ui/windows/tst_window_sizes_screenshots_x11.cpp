/*
 * Renders the main window on six pages, at three sizes and in both palettes, and every tab of the
 * settings window in both palettes, saving each as a screenshot on the x11 test server. The only
 * check on each image is that saving it gave a non-empty result. Each pass builds its own
 * PageFixture and window, so no page's state reaches another screenshot. cleanup puts the light
 * application palette back after every row, so a dark row does not carry over into the next one.
 */
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/SettingsWindowRig.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"
#include "ui/windows/SettingsView.h"

// The pages with chip rows, the account's sign-in card, Home, Sound, Configuration and the
// settings window at 800 × 600, the smallest window and 1600 × 1000, light and dark, on the
// test X server; saved under artifacts/ui/ as "sizes-<page>-<size>[-dark]".
class TestWindowSizesScreenshots : public QObject
{
    Q_OBJECT
private:
    // Builds six rows: each size light, then dark. The row tag doubles as the file-name suffix, so
    // the 800x600 dark row saves as "sizes-home-800x600-dark".
    static void sizes()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // The "minimum" row takes the window's own minimum content size, so it follows any change
        // to that constant.
        const QList<QPair<const char*, QSize>> all { { "800x600", QSize(800, 600) },
            { "minimum", MainAppWindow::minimumContentSize }, { "1600x1000", QSize(1600, 1000) } };
        for (const auto& [name, size] : all) {
            QTest::newRow(name) << size << false;
            QTest::newRow(qPrintable(QString::fromLatin1(name) + "-dark")) << size << true;
        }
    }

    // One word in each of the seven categories, so the vocabulary page shows its category chip row
    // at full length.
    static void everyCategory(DictionaryService& words)
    {
        words.addWord("Dr. Okonkwo-Fitzgerald", std::nullopt, WordCategory::name);
        words.addWord("Reykjavík", std::nullopt, WordCategory::place);
        words.addWord("Kubernetes", std::nullopt, WordCategory::technical);
        words.addWord("acetaminophen", std::nullopt, WordCategory::medical);
        words.addWord("habeas corpus", std::nullopt, WordCategory::legal);
        words.addWord("MacBook", QString("mackbook"), WordCategory::brand);
        words.addWord("KubeCon", std::nullopt, WordCategory::other);
    }

private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void pages_data() { sizes(); }
    void pages()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        const QList<QPair<NavigationSection, QString>> shown { { NavigationSection::home, "home" },
            { NavigationSection::sound, "sound" }, { NavigationSection::dictionary, "vocabulary" },
            { NavigationSection::models, "models" },
            { NavigationSection::configuration, "configuration" },
            { NavigationSection::account, "account" } };
        for (const auto& [section, name] : shown) {
            // The palette is set in every pass before the fixture and window are built, not once
            // per row.
            screenshot::usePalette(dark);
            PageFixture fixture;
            everyCategory(fixture.dictionary);
            MainAppWindow window(fixture.services(), fixture.dictation);
            // The size is applied before the page is shown, so the page lays out at that size.
            window.resize(size);
            QVERIFY(screenshot::showPage(window, section));
            // The current data tag, such as "minimum-dark", supplies both the size and the palette
            // parts of the name.
            const QString tag = QTest::currentDataTag();
            QVERIFY(!screenshot::saveSettled(&window, "sizes-" + name + "-" + tag).isEmpty());
        }
    }

    void settingsWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void settingsWindow()
    {
        QFETCH(bool, dark);
        screenshot::usePalette(dark);
        PageFixture fixture;
        SettingsWindowRig rig(fixture);
        SettingsView window(rig.services());
        // The window is shown inside the loop after the tab is selected, so even the first capture
        // shows tab 0.
        for (int i = 0; i < window.tabs()->count(); ++i) {
            window.tabs()->setCurrentIndex(i);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The name comes from the tab's lower-cased label, so renaming a tab renames its
            // screenshot.
            const QString name = screenshot::variant(
                "sizes-settings-" + window.tabs()->tabText(i).toLower(), dark);
            QVERIFY(!screenshot::saveSettled(&window, name).isEmpty());
        }
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestWindowSizesScreenshots)
#include "tst_window_sizes_screenshots_x11.moc"
