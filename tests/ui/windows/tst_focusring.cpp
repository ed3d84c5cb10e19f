#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "support/PageFixture.h"
#include "support/Screenshot.h"
#include "support/RenderedPixels.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/SearchField.h"
#include "ui/kit/Theme.h"
#include "ui/pages/history/ExportOptionsSheet.h"
#include "ui/pages/history/HistoryRowView.h"
#include "ui/pages/history/HistoryView.h"
#include "ui/pages/history/TranscriptionDetailsSheet.h"
#include "support/FakeFileRevealer.h"
#include "ui/pages/sound/AudioDiagnosticsSection.h"
#include "ui/pages/sound/SoundSettingsView.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

namespace {

// Presses Tab in window until target has the focus, as a keyboard user does.
bool tabTo(QWidget* window, QWidget* target)
{
    for (int i = 0; i < 200 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// How far the band of `width` pixels along the edges of area changes when the focus arrives:
// the strongest contrast of a pixel there with the same pixel without the focus. A rounded
// selection's corners alone stand out from their fill, so the change is what tells a ring.
double ringContrast(const QImage& focused, const QImage& plain, const QRect& area, int width)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const bool edge = x < area.left() + width || x > area.right() - width
                || y < area.top() + width || y > area.bottom() - width;
            if (edge)
                best = std::max(
                    best, pixels::contrast(focused.pixelColor(x, y), plain.pixelColor(x, y)));
        }
    return best;
}

// The part of holder around widget, as holder draws it now.
QImage around(QWidget* widget, int margin)
{
    QWidget* holder = widget->parentWidget();
    const QRect at = widget->geometry().adjusted(-margin, -margin, margin, margin);
    return holder->grab(at.intersected(holder->rect())).toImage();
}

// Where a stop's ring shows: a search bar's text field wears it on the whole bar.
QWidget* ringHolder(QWidget* stop)
{
    if (auto* bar = qobject_cast<SearchField*>(stop->parentWidget())) return bar;
    return stop;
}

// Tabs from the stop that has the focus through every stop inside page, and names each whose
// look changes less than 3:1 when the focus leaves it. `visited` gets "Class objectName" of
// each stop, in order.
QStringList faintStops(QWidget* page, QStringList* visited)
{
    QStringList faint;
    for (QWidget* stop = QApplication::focusWidget(); stop && page->isAncestorOf(stop);) {
        QTest::qWait(30);
        QWidget* holder = ringHolder(stop);
        const QImage focused = around(holder, 3);
        visited->append(
            QStringLiteral("%1 %2").arg(stop->metaObject()->className(), stop->objectName()));
        QTest::keyClick(stop, Qt::Key_Tab);
        QTest::qWait(30);
        const QImage plain = around(holder, 3);
        const double ring = ringContrast(focused, plain, focused.rect(), focused.width());
        if (ring < 3.0)
            faint << QStringLiteral("stop %1 (%2): %3")
                         .arg(visited->size())
                         .arg(visited->last())
                         .arg(ring, 0, 'f', 2);
        if (QApplication::focusWidget() == stop || visited->size() > 60) break;
        stop = QApplication::focusWidget();
    }
    return faint;
}

// The widget and `margin` around it as the window shows it, its parents' painting included.
QImage shot(QWidget* widget, int margin)
{
    QWidget* top = widget->window();
    const QRect at = QRect(widget->mapTo(top, QPoint()), widget->size())
                         .adjusted(-margin, -margin, margin, margin);
    return top->grab(at).toImage();
}

// How much of the edge of the image shows a ring that can be seen: the share of the positions
// along its border where a pixel of the band `width` wide there both changed at least 3:1 with
// the focus and stands at least 3:1 from `behind`, the colour around the control. A ring drawn
// on a control's own edge against its fill changes the pixels but may melt into what lies
// around the control: the control only looks smaller.
double ringCoverage(const QImage& focused, const QImage& plain, int width, const QColor& behind)
{
    const auto seen = [&](int x, int y) {
        const QColor ring = focused.pixelColor(x, y);
        return pixels::contrast(ring, plain.pixelColor(x, y)) >= 3.0
            && pixels::contrast(ring, behind) >= 3.0;
    };
    const auto band = [&](int fixed, bool horizontal, int along, bool fromStart) {
        for (int i = 0; i < width; ++i) {
            const int depth = fromStart ? fixed + i : fixed - i;
            if (horizontal ? seen(along, depth) : seen(depth, along)) return true;
        }
        return false;
    };
    int shown = 0;
    int positions = 0;
    for (int x = 0; x < focused.width(); ++x) {
        positions += 2;
        shown += band(0, true, x, true) + band(focused.height() - 1, true, x, false);
    }
    for (int y = 0; y < focused.height(); ++y) {
        positions += 2;
        shown += band(0, false, y, true) + band(focused.width() - 1, false, y, false);
    }
    return double(shown) / positions;
}

TranscriptionResult record()
{
    TranscriptionResult result;
    result.id = QUuid::createUuid();
    result.text = QStringLiteral("Hello from the history");
    result.duration = 3;
    return result;
}

// The main window shows the History page at `size`, in front and active; the page, or null.
HistoryView* openOnHistory(MainAppWindow& window, const QSize& size)
{
    window.mainAppView()->setSelectedSection(NavigationSection::history);
    window.resize(size);
    window.makeKeyAndOrderFront();
    if (!QTest::qWaitForWindowActive(&window)) return nullptr;
    return qobject_cast<HistoryView*>(window.mainAppView()->currentPage());
}

} // namespace

// Where the keyboard focus goes and whether it can be seen.
class TestFocusRing : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    // Running the diagnostic from the keyboard leaves the focus on its button.
    void diagnosticKeepsTheFocus()
    {
        PageFixture fixture;
        fixture.audioCheck.holdRuns = true;
        MainAppWindow window(fixture.services(), fixture.dictation);
        window.mainAppView()->setSelectedSection(NavigationSection::sound);
        window.makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* page = qobject_cast<SoundSettingsView*>(window.mainAppView()->currentPage());
        AudioDiagnosticsSection* card = page->diagnosticsSection();
        card->setExpanded(true);
        QVERIFY(tabTo(&window, card->runButton()));
        QTest::keyClick(card->runButton(), Qt::Key_Space);
        QVERIFY(card->isRunning());
        fixture.audioCheck.finishRuns();
        QTRY_VERIFY(!card->isRunning());
        QCOMPARE(QApplication::focusWidget(), card->runButton());
    }

    // The sidebar's current row and a copy button show a ring of at least 3:1 once Tab
    // reaches them.
    void ringsShow()
    {
        PageFixture fixture;
        fixture.dictation.setTranscriptionHistory({ record() });
        MainAppWindow window(fixture.services(), fixture.dictation);
        window.makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        auto* sidebar = window.findChild<QListWidget*>("sidebar");
        const QRect item = sidebar->visualItemRect(sidebar->currentItem());
        const QImage plainSidebar = sidebar->viewport()->grab().toImage();
        QVERIFY(tabTo(&window, sidebar));
        const QImage focusedSidebar = sidebar->viewport()->grab().toImage();
        const double sidebarRing = ringContrast(focusedSidebar, plainSidebar, item, 2);
        QVERIFY2(sidebarRing >= 3.0, qPrintable(QString::number(sidebarRing)));

        auto* copy = window.mainAppView()->currentPage()->findChild<QToolButton*>("copyButton");
        QVERIFY(copy && copy->isVisible());
        QWidget* holder = copy->parentWidget();
        const QRect at(copy->mapTo(holder, QPoint()), copy->size());
        const QImage plainCopy = holder->grab().toImage();
        QVERIFY(tabTo(&window, copy));
        const QImage focusedCopy = holder->grab().toImage();
        const double copyRing = ringContrast(focusedCopy, plainCopy, at, 2);
        QVERIFY2(copyRing >= 3.0, qPrintable(QString::number(copyRing)));
    }

    void everyStopOnSoundShowsARing_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << screenshot::lightPalette();
        QTest::newRow("dark") << screenshot::darkPalette();
    }

    // Each control Tab reaches on the Sound page, from the first to the last, shows a ring of
    // at least 3:1 while it has the focus.
    void everyStopOnSoundShowsARing()
    {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        PageFixture fixture;
        fixture.deviceBackend.sourceList = {
            FakeAudioDeviceBackend::source("usb", "USB Microphone", 1),
            FakeAudioDeviceBackend::source("headset", "Bluetooth Headset", 2),
        };
        fixture.deviceBackend.defaultName = QStringLiteral("usb");
        fixture.devices.refreshDevices();
        MainAppWindow window(fixture.services(), fixture.dictation);
        window.mainAppView()->setSelectedSection(NavigationSection::sound);
        window.makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget* page = window.mainAppView()->currentPage();
        QVERIFY(tabTo(&window, window.findChild<QListWidget*>("sidebar")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QStringList stops;
        const QStringList faint = faintStops(page, &stops);
        QVERIFY(stops.size() >= 5);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(" | ")));
    }

    void everyStopOnHistoryShowsARing_data() { everyStopOnSoundShowsARing_data(); }

    // Each control Tab reaches on the History page shows a ring of at least 3:1: the search
    // bar, the sort and clear controls, one row of the list, and once a row is opened from the
    // keyboard, its own controls.
    void everyStopOnHistoryShowsARing()
    {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        PageFixture fixture;
        TranscriptionResult withAudio = record();
        withAudio.improvedText = QStringLiteral("Hello from the history.");
        fixture.dictation.setTranscriptionHistory({ withAudio, record(), record() });
        MainAppWindow window(fixture.services(), fixture.dictation);
        HistoryView* page = openOnHistory(window, QSize(900, 700));
        QVERIFY(page);

        QVERIFY(tabTo(&window, window.findChild<QListWidget*>("sidebar")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QStringList stops;
        QStringList faint = faintStops(page, &stops);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(" | ")));
        // One stop for the whole list, not one per row.
        QCOMPARE(stops.filter("HistoryRowView").size(), 1);
        QVERIFY2(stops.size() >= 4, qPrintable(stops.join(" | ")));

        // The row opened from the keyboard: its controls follow it.
        HistoryRowView* first = page->rows().first();
        QVERIFY(tabTo(&window, first));
        QTest::keyClick(first, Qt::Key_Space);
        QVERIFY(first->isSelected());
        QTest::qWait(30);
        screenshot::save(
            &window, QStringLiteral("history-keyboard-row-") + QTest::currentDataTag());
        QVERIFY(tabTo(&window, page->searchField()));
        QTest::qWait(30);
        screenshot::save(
            &window, QStringLiteral("history-keyboard-search-") + QTest::currentDataTag());
        QVERIFY(tabTo(&window, first));
        stops.clear();
        faint = faintStops(page, &stops);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(" | ")));
        QVERIFY2(stops.join(" | ").contains("copyButton"), qPrintable(stops.join(" | ")));
    }

    void ringsStandOutFromWhatIsAround_data() { everyStopOnSoundShowsARing_data(); }

    // The toolbar's microphone picker, a Tab stop, showed no ring at all; the ring of the
    // selected (teal) "AI Improved" segment was drawn on its own edge against its fill, and
    // from outside the segment only looked smaller. Each shows a ring around most of its edge
    // that stands 3:1 from the background around it.
    void ringsStandOutFromWhatIsAround()
    {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        PageFixture fixture;
        TranscriptionResult improved = record();
        improved.improvedText = QStringLiteral("Hello from the history.");
        fixture.dictation.setTranscriptionHistory({ improved });
        MainAppWindow window(fixture.services(), fixture.dictation);
        HistoryView* page = openOnHistory(window, QSize(900, 700));
        QVERIFY(page);
        HistoryRowView* row = page->rows().first();
        QVERIFY(tabTo(&window, row));
        QTest::keyClick(row, Qt::Key_Space);
        QVERIFY(row->isSelected());
        QCOMPARE(row->viewMode(), TranscriptionViewMode::improved);

        const QColor behind = Theme::color(NamedColor::windowBackground, window.palette());
        auto* picker = window.findChild<QWidget*>("microphoneMenu");
        QVERIFY(picker && picker->focusPolicy() & Qt::TabFocus);
        QWidget* segment = row->viewModeButton(TranscriptionViewMode::improved);
        QVERIFY(segment);
        for (QWidget* stop : { picker, segment }) {
            QVERIFY2(tabTo(&window, stop), qPrintable(stop->objectName()));
            QTest::qWait(30);
            const QImage focused = shot(stop, 0);
            screenshot::save(&window,
                QStringLiteral("focus-%1-%2").arg(stop->objectName(), QTest::currentDataTag()));
            QTest::keyClick(stop, Qt::Key_Tab);
            QTest::qWait(30);
            const QImage plain = shot(stop, 0);
            const double coverage = ringCoverage(focused, plain, 3, behind);
            QVERIFY2(coverage >= 0.75,
                qPrintable(QStringLiteral("%1: %2").arg(stop->objectName()).arg(coverage)));
        }
    }

    // A row is reached with Tab, the arrows move between rows (also to ones not built yet),
    // the row in focus is scrolled into view, and Space or Return opens it.
    void rowsByKeyboard()
    {
        PageFixture fixture;
        QList<TranscriptionResult> history;
        for (int i = 0; i < 40; ++i) {
            TranscriptionResult entry = record();
            entry.text = QStringLiteral("Entry %1").arg(i);
            entry.timestamp -= i * 60;
            history << entry;
        }
        fixture.dictation.setTranscriptionHistory(history);
        MainAppWindow window(fixture.services(), fixture.dictation);
        HistoryView* page = openOnHistory(window, QSize(800, 600));
        QVERIFY(page);
        const auto focusedText = [] {
            auto* row = qobject_cast<HistoryRowView*>(QApplication::focusWidget());
            return row ? row->result().text : QString();
        };
        const auto inView = [page](HistoryRowView* row) {
            QWidget* viewport = page->findChild<QScrollArea*>("historyList")->viewport();
            const QRect at(row->mapTo(viewport, QPoint()), row->size());
            return viewport->rect().contains(at);
        };

        QVERIFY(tabTo(&window, page->clearHistoryButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedText(), QString("Entry 0"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focusedText(), QString("Entry 1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(focusedText(), QString("Entry 1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(focusedText(), QString("Entry 39"));
        QTRY_VERIFY(inView(qobject_cast<HistoryRowView*>(QApplication::focusWidget())));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focusedText(), QString("Entry 39"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(focusedText(), QString("Entry 0"));
        QTRY_VERIFY(inView(qobject_cast<HistoryRowView*>(QApplication::focusWidget())));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QVERIFY(focusedText() != "Entry 0" && !focusedText().isEmpty());

        // Opened by Space, then another by Return: one row is open at a time.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        auto* first = qobject_cast<HistoryRowView*>(QApplication::focusWidget());
        QTest::keyClick(first, Qt::Key_Space);
        QVERIFY(first->isSelected());
        QVERIFY(first->actionBar() && first->actionBar()->isVisible());
        QTest::keyClick(first, Qt::Key_Down);
        auto* second = qobject_cast<HistoryRowView*>(QApplication::focusWidget());
        QCOMPARE(second->result().text, QString("Entry 1"));
        QTest::keyClick(second, Qt::Key_Return);
        QVERIFY(second->isSelected());
        QVERIFY(!first->isSelected());

        // The opened row's actions come next in the Tab order, and act on Space.
        QVERIFY(tabTo(&window, second->actionButton("copyButton")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(fixture.clipboard.text(), QString("Entry 1"));

        // Back from the page's controls, Tab comes to the row last in focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(tabTo(&window, page->clearHistoryButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedText(), QString("Entry 1"));
    }

    // Each sheet offers one control that closes it (both had a close symbol in their header
    // besides "Close" or "Cancel" below), and the window frame adds neither a title nor a close
    // button. The export sheet's save dialog is answered "cancel": it keeps the sheet open.
    void sheetsHaveOneCloseControl_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("closer");
        QTest::newRow("details") << "details"
                                 << "Close";
        QTest::newRow("export") << "export"
                                << "Cancel";
    }
    void sheetsHaveOneCloseControl()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, closer);
        PageFixture fixture;
        FakeFileRevealer revealer;
        TranscriptionResult withAudio = record();
        withAudio.audioFileURL = QUrl::fromLocalFile(fixture.dir.path() + "/Recordings/a.wav");
        const auto make = [&]() -> std::unique_ptr<QDialog> {
            if (sheet == "details")
                return std::make_unique<TranscriptionDetailsSheet>(
                    withAudio, revealer, fixture.dir.path());
            return std::make_unique<ExportOptionsSheet>(withAudio, fixture.prompter, revealer);
        };
        QStringList closing;
        const int buttons = make()->findChildren<QAbstractButton*>().size();
        for (int i = 0; i < buttons; ++i) {
            const auto dialog = make();
            QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
            QVERIFY(dialog->windowTitle().isEmpty());
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            QAbstractButton* button = dialog->findChildren<QAbstractButton*>().at(i);
            if (!button->isVisible()) continue;
            button->click();
            QCoreApplication::processEvents();
            if (!dialog->isVisible())
                closing << (button->text().isEmpty() ? button->objectName() : button->text());
        }
        QCOMPARE(closing, QStringList { closer });
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestFocusRing)
#include "tst_focusring.moc"
