#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/SettingsWindowRig.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/Divider.h"
#include "ui/kit/PlainToolTip.h"
#include "ui/kit/SearchField.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/admin/AdminDashboardView.h"
#include "ui/pages/sound/MicrophoneDeviceRow.h"
#include "ui/pages/sound/SoundSettingsView.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"
#include "ui/windows/SettingsView.h"

namespace {

// A real laptop's microphone name, wider than the page at 800 px.
const QString kLongName = QStringLiteral(
    "Alder Lake PCH-P High Definition Audio Controller Digital Microphone Array Stereo Input");

const QSize kMinimum = MainAppWindow::minimumContentSize;
const QSize kDefault = MainAppWindow::initialSize;
const QSize kWide { 1600, 1000 };

QString sizeName(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// A word in every category: the vocabulary's chip row at its longest.
void everyCategory(DictionaryService& words)
{
    words.addWord("Dr. Okonkwo-Fitzgerald", std::nullopt, WordCategory::name);
    words.addWord("Reykjavík", std::nullopt, WordCategory::place);
    words.addWord("Kubernetes", std::nullopt, WordCategory::technical);
    words.addWord("acetaminophen", std::nullopt, WordCategory::medical);
    words.addWord("habeas corpus", std::nullopt, WordCategory::legal);
    words.addWord("MacBook", QString("mackbook"), WordCategory::brand);
    words.addWord("KubeCon", std::nullopt, WordCategory::other);
}

// The window on section at size, on the test X server. Signed in only for the administration
// page, so that the account page shows its sign-in card.
struct ShownPage
{
    PageFixture fixture;
    std::unique_ptr<MainAppWindow> window;

    bool show(NavigationSection section, QSize size)
    {
        if (section == NavigationSection::admin)
            fixture.signIn.signIn(MainAppView::superAdminEmails().first());
        everyCategory(fixture.dictionary);
        fixture.deviceBackend.sourceList = {
            FakeAudioDeviceBackend::source(
                "alsa_input.pci-0000_00_1f.3-platform-skl_hda_dsp_generic", kLongName, 1),
            FakeAudioDeviceBackend::source("headset", "Bluetooth Headset", 2),
        };
        fixture.deviceBackend.defaultName
            = QStringLiteral("alsa_input.pci-0000_00_1f.3-platform-skl_hda_dsp_generic");
        fixture.devices.refreshDevices();
        window = std::make_unique<MainAppWindow>(fixture.services(), fixture.dictation);
        window->resize(size);
        if (!screenshot::showPage(*window, section)) return false;
        fixture.clock.advance(std::chrono::milliseconds(500));
        QTest::qWait(80);
        return window->size() == size;
    }
    QWidget* page() const { return window->mainAppView()->currentPage(); }
};

// Widgets of type T inside page whose right edge lies beyond the page's visible width.
template <typename T> QStringList cutOffAtTheRight(QWidget* page)
{
    QWidget* visibleArea = page;
    if (auto* scroll = qobject_cast<QScrollArea*>(page)) visibleArea = scroll->viewport();
    QStringList cut;
    for (T* widget : page->findChildren<T*>()) {
        if (!widget->isVisibleTo(page)) continue;
        const int right = widget->mapTo(visibleArea, QPoint(widget->width(), 0)).x();
        if (right > visibleArea->width())
            cut.append(widget->objectName() + QStringLiteral(" ends at ") + QString::number(right)
                + QStringLiteral(" of ") + QString::number(visibleArea->width()));
    }
    return cut;
}

} // namespace

// The main window at its smallest, its default and a wide size: nothing cut off at the right,
// long names cut with an ellipsis, and the pages kept to a readable width in a wide window.
// Every page is saved at each size in both palettes for a look, as "sizes-<page>-<size>[-dark]"
// under artifacts/ui/, and every tab of the settings window as "sizes-settings-<tab>[-dark]".
class TestWindowSizes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void longMicrophoneName_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("minimum") << kMinimum;
        QTest::newRow("default") << kDefault;
    }
    // The name is cut, not the cards beside it.
    void longMicrophoneName()
    {
        QFETCH(QSize, size);
        ShownPage shown;
        QVERIFY(shown.show(NavigationSection::sound, size));
        QCOMPARE(cutOffAtTheRight<CardFrame>(shown.page()), QStringList());
        QCOMPARE(cutOffAtTheRight<QAbstractButton>(shown.page()), QStringList());
        auto* page = qobject_cast<SoundSettingsView*>(shown.page());
        auto* name = page->findChild<MicrophoneDeviceRow*>()->findChild<StyledLabel*>("deviceName");
        QCOMPARE(name->text(), kLongName);
        QVERIFY(name->isCut());
        QCOMPARE(name->toolTip(), plainToolTip(kLongName));
    }

    // Every column of the users' table shows whole in the default window.
    void adminTableFits()
    {
        ShownPage shown;
        QVERIFY(shown.show(NavigationSection::admin, kDefault));
        auto* dashboard = qobject_cast<AdminDashboardView*>(shown.page());
        QVERIFY(dashboard);
        dashboard->setSelectedSection(AdminDashboardView::Section(1));
        QTest::qWait(50);
        auto* table = dashboard->findChild<QTableWidget*>();
        QVERIFY(table && table->isVisible());
        QHeaderView* header = table->horizontalHeader();
        const int last = header->count() - 1;
        QCOMPARE(header->model()->headerData(last, Qt::Horizontal).toString(), QString("Joined"));
        QVERIFY2(header->sectionViewportPosition(last) + header->sectionSize(last)
                <= table->viewport()->width(),
            "the Joined column is cut off");
        auto* joined = table->cellWidget(0, last)->findChild<QLabel*>();
        QVERIFY(joined && !joined->text().isEmpty());
    }

    void textsShowWhole_data() { longMicrophoneName_data(); }
    // At the smallest and the default size every text on every page shows whole: a wrapped
    // one as tall as its lines at its width (no card or row holds it lower), a one-line one
    // as wide as its text (the examples on Text Shortcuts were cut mid-word), and none runs
    // off the page. A label that cuts its text on purpose shows the cut with an ellipsis.
    void textsShowWhole()
    {
        QFETCH(QSize, size);
        QStringList cut;
        for (const NavigationSection section : allNavigationSections()) {
            ShownPage shown;
            QVERIFY(shown.show(section, size));
            QWidget* page = shown.page();
            for (auto* label : page->findChildren<QLabel*>()) {
                if (!label->isVisibleTo(page) || label->text().isEmpty()) continue;
                if (auto* styled = qobject_cast<StyledLabel*>(label); styled && styled->isCut())
                    continue;
                const QRect text = label->contentsRect();
                const int needed = label->wordWrap()
                    ? label->heightForWidth(label->width()) - (label->height() - text.height())
                    : label->fontMetrics().horizontalAdvance(label->text());
                const int has = label->wordWrap() ? text.height() : text.width();
                const int right = label->mapTo(page, QPoint(label->width(), 0)).x();
                if (needed > has + 1 || right > page->width())
                    cut.append(rawValue(section) + ": " + label->text().left(40)
                        + QStringLiteral(" (%1 of %2)").arg(has).arg(needed));
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
    }

    // In a wide window every page keeps a readable width, centred.
    void widePagesStayReadable()
    {
        for (const NavigationSection section : allNavigationSections()) {
            ShownPage shown;
            QVERIFY(shown.show(section, kWide));
            QWidget* page = shown.page();
            const int left = page->x();
            const int right = page->parentWidget()->width() - page->geometry().right() - 1;
            QVERIFY2(page->width() <= MainAppView::pageMaximumWidth, qPrintable(rawValue(section)));
            QVERIFY2(qAbs(left - right) <= 1, qPrintable(rawValue(section)));
        }
    }

    void rulesEndWithTheContent_data()
    {
        QTest::addColumn<NavigationSection>("section");
        QTest::newRow("history") << NavigationSection::history;
        QTest::newRow("shortcuts") << NavigationSection::quickPhrases;
        QTest::newRow("vocabulary") << NavigationSection::dictionary;
    }
    // The rule over a list page's rows ends where the search field above it ends, in a wide
    // window too (it ran past the content on both sides).
    void rulesEndWithTheContent()
    {
        QFETCH(NavigationSection, section);
        for (const QSize size : { kDefault, kWide }) {
            ShownPage shown;
            QVERIFY(shown.show(section, size));
            QWidget* page = shown.page();
            // The search row: the search box, and History's sort menu beside it.
            QWidget* search = page->findChild<SearchField*>();
            if (!search)
                if (auto* field = page->findChild<QLineEdit*>()) search = field->parentWidget();
            QVERIFY(search && search->isVisible());
            const int searchLeft = search->mapTo(page, QPoint()).x();
            int searchRight = searchLeft + search->width() - 1;
            if (auto* sort = page->findChild<QComboBox*>(); sort && sort->isVisible())
                searchRight
                    = std::max(searchRight, sort->mapTo(page, QPoint(sort->width() - 1, 0)).x());
            const QImage image = page->grab().toImage();
            int rules = 0;
            for (auto* rule : page->findChildren<Divider*>()) {
                if (!rule->isVisible() || rule->height() != 1) continue;
                const int y = rule->mapTo(page, QPoint()).y();
                if (y < search->mapTo(page, QPoint()).y()) continue;
                const QColor paper = image.pixelColor(0, y - 2);
                int first = -1;
                int last = -1;
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y) != paper) {
                        if (first < 0) first = x;
                        last = x;
                    }
                if (first < 0) continue;
                ++rules;
                QVERIFY2(first >= searchLeft && last <= searchRight,
                    qPrintable(QStringLiteral("rule from %1 to %2, search from %3 to %4")
                                   .arg(first)
                                   .arg(last)
                                   .arg(searchLeft)
                                   .arg(searchRight)));
            }
            QVERIFY(rules > 0);
        }
    }

    void screenshots_data()
    {
        QTest::addColumn<NavigationSection>("section");
        for (const NavigationSection section : allNavigationSections())
            QTest::newRow(qPrintable(rawValue(section))) << section;
    }
    void screenshots()
    {
        QFETCH(NavigationSection, section);
        // The last: dark as a desktop theme can hand it over, the placeholder colour left light.
        const QList<QPair<QString, QPalette>> palettes { { "", screenshot::lightPalette() },
            { "-dark", screenshot::darkPalette() },
            { "-dark-light-placeholder", screenshot::darkPaletteWithLightPlaceholder() } };
        for (const auto& [suffix, palette] : palettes) {
            for (const QSize size : { kDefault, kMinimum, kWide }) {
                QApplication::setPalette(palette);
                ShownPage shown;
                QVERIFY(shown.show(section, size));
                const QString name = "sizes-" + rawValue(section).toLower().replace(u' ', u'-')
                    + "-" + sizeName(size) + suffix;
                QVERIFY(!screenshot::saveSettled(shown.window.get(), name).isEmpty());
            }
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
        for (int i = 0; i < window.tabs()->count(); ++i) {
            window.tabs()->setCurrentIndex(i);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QString name = screenshot::variant(
                "sizes-settings-" + window.tabs()->tabText(i).toLower(), dark);
            QVERIFY(!screenshot::saveSettled(&window, name).isEmpty());
        }
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestWindowSizes)
#include "tst_windowsizes_x11.moc"
