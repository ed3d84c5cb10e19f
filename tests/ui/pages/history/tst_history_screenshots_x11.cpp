/*
 * Captures the History page in the x11 environment from 100 generated records. hundredRecords
 * cycles three texts with varied durations, puts improved text on every other record and language,
 * confidence and an audio URL on every fourth from index 1, and adds per-word timestamps. page
 * renders each view mode plus the empty and no-results states in the main window. sizes renders
 * the list at three window sizes, and sheets renders the details and export sheets, including a
 * failed save. Each row has a light and a -dark variant, and cleanup restores the light palette.
 */
#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include <QCoroTask>

#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "HistoryTestData.h"
#include "ui/pages/history/ExportOptionsSheet.h"
#include "ui/pages/history/HistoryRowView.h"
#include "ui/pages/history/HistoryView.h"
#include "ui/pages/history/TranscriptionDetailsSheet.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

namespace {

QList<TranscriptionResult> hundredRecords()
{
    // One long text and two short ones, so rows show both cut and single-line cases.
    const QStringList texts { "Let's move the weekly sync to Thursday afternoon and send the "
                              "notes to the whole team before then, including the budget figures "
                              "for the next quarter and the hiring plan that we discussed on "
                              "Monday with the leads of both offices.",
        "Remind me to call the dentist tomorrow morning.", "Ship it." };
    QList<TranscriptionResult> list;
    for (int i = 0; i < 100; ++i) {
        // Each record is 47 minutes older than the one before; durations are 3.4 + (i * 7) % 40
        // seconds, e.g. i = 6 gives 3.4 + 2 = 5.4.
        auto r = historyRecord(texts[i % texts.size()], 47 * i, 3.4 + (i * 7) % 40);
        if (i % 2 == 0) r.improvedText = r.text + QStringLiteral(" (tidied)");
        // Indices 1, 5, 9 and so on carry language, confidence and an audio URL; record 1 is the
        // one the page test selects.
        if (i % 4 == 1) {
            r.language = QStringLiteral("en");
            r.confidence = 0.873;
            r.audioFileURL = QUrl::fromLocalFile(QStringLiteral("/nowhere/take-%1.wav").arg(i));
        }
        QList<WordTimestamp> words;
        double t = 0;
        // Words split on single spaces; each lasts 0.3 s and the next starts 0.35 s later, or 1.4
        // s later after a comma or full stop, e.g. "Ship" at 0 and "it." at 0.35.
        for (const auto& word : r.text.split(u' ')) {
            words.append({ word, t, t + 0.3, 0.9 });
            t += word.endsWith(u',') || word.endsWith(u'.') ? 1.4 : 0.35;
        }
        r.wordTimestamps = words;
        list.append(r);
    }
    return list;
}

} // namespace

// The History page with 100 entries in each view mode, its empty state and both sheets,
// rendered by the test X server and saved under artifacts/ui/ for a look.
class TestHistoryScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void page_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("dark");
        for (const char* mode : { "raw", "improved", "segmented", "empty", "no-results" }) {
            QTest::newRow(mode) << QString(mode) << false;
            QTest::newRow(qPrintable(QString(mode) + "-dark")) << QString(mode) << true;
        }
    }
    void page()
    {
        QFETCH(QString, mode);
        QFETCH(bool, dark);
        screenshot::usePalette(dark);
        PageFixture fixture;
        const auto records = hundredRecords();
        // Empty leaves the history unset so the empty state shows; no-results fills it and then
        // searches for text no record holds.
        if (mode != "empty") fixture.dictation.setTranscriptionHistory(records);
        fixture.dictation.setLoaded(true, WhisperModelVariant::base);
        MainAppWindow window(fixture.services(), fixture.dictation);
        window.resize(1000, 720);
        QVERIFY(screenshot::showPage(window, NavigationSection::history));
        auto* page = qobject_cast<HistoryView*>(window.mainAppView()->currentPage());
        QVERIFY(page);
        if (mode == "no-results") page->setSearchText("zebra crossing");
        if (mode != "empty" && mode != "no-results") {
            // The first screen comes at once, the rest a few rows per turn of the event loop.
            QVERIFY(page->rows().size() < 100);
            // Keeps the event loop turning until all 100 rows exist or the wait times out.
            QTRY_COMPARE(page->rows().size(), 100);
            // The second record is selected (it has a recording and all figures); the first
            // is hovered.
            page->select(records[1].id);
            auto* selected = page->row(records[1].id);
            // raw maps to original and segmented to segmented; improved, the remaining mode, falls
            // through to improved.
            selected->setViewMode(mode == "raw" ? TranscriptionViewMode::original
                    : mode == "segmented"       ? TranscriptionViewMode::segmented
                                                : TranscriptionViewMode::improved);
            // A synthetic enter event at (5, 5) gives the first row its hovered look without
            // moving the real pointer.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(page->row(records[0].id), &enter);
        }
        QVERIFY(!screenshot::saveSettled(&window, screenshot::variant("history-" + mode, dark))
                     .isEmpty());
    }

    // The list at the window's sizes: rows cut to three lines with an ellipsis at each width.
    void sizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        const QList<QPair<const char*, QSize>> sizes { { "800x600", QSize(800, 600) },
            { "minimum", QSize() }, { "1600x1000", QSize(1600, 1000) } };
        for (const auto& [name, size] : sizes) {
            QTest::newRow(name) << size << false;
            QTest::newRow(qPrintable(QString(name) + "-dark")) << size << true;
        }
    }
    void sizes()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        screenshot::usePalette(dark);
        PageFixture fixture;
        const auto records = hundredRecords();
        fixture.dictation.setTranscriptionHistory(records);
        fixture.dictation.setLoaded(true, WhisperModelVariant::base);
        MainAppWindow window(fixture.services(), fixture.dictation);
        // An invalid QSize stands for the window's minimumSizeHint and is saved as
        // history-minimum.
        window.resize(size.isValid() ? size : window.minimumSizeHint());
        QVERIFY(screenshot::showPage(window, NavigationSection::history));
        auto* page = qobject_cast<HistoryView*>(window.mainAppView()->currentPage());
        QVERIFY(page);
        // The whole list must exist before the capture, so every row is laid out at this width.
        QTRY_COMPARE(page->rows().size(), 100);
        page->select(records[1].id);
        const QString name = size.isValid()
            ? QString("history-%1x%2").arg(size.width()).arg(size.height())
            : QString("history-minimum");
        QVERIFY(!screenshot::saveSettled(&window, screenshot::variant(name, dark)).isEmpty());
    }

    void sheets_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void sheets()
    {
        QFETCH(bool, dark);
        screenshot::usePalette(dark);
        HistoryRig rig;
        // Record 1 already has language, confidence and word timestamps; its audio URL is moved
        // under the rig's recordings folder and its text doubled from record 0, so the details
        // sheet has to hold long text.
        auto record = hundredRecords()[1];
        record.audioFileURL = QUrl::fromLocalFile(rig.recordings + "/recording_2026-03-14.wav");
        record.text = hundredRecords()[0].text + " " + hundredRecords()[0].text;

        TranscriptionDetailsSheet details(record, rig.revealer, rig.recordings);
        details.show();
        QVERIFY(QTest::qWaitForWindowExposed(&details));
        QVERIFY(!screenshot::saveSettled(&details, screenshot::variant("history-details", dark), 30)
                     .isEmpty());

        ExportOptionsSheet exportSheet(record, rig.fixture.prompter, rig.revealer);
        exportSheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&exportSheet));
        QVERIFY(
            !screenshot::saveSettled(&exportSheet, screenshot::variant("history-export", dark), 30)
                 .isEmpty());
        // Choosing SRT changes the sheet's state for the next capture.
        exportSheet.formatButton(ExportFormat::srt)->click();
        QVERIFY(!screenshot::saveSettled(
            &exportSheet, screenshot::variant("history-export-srt", dark), 30)
                     .isEmpty());
        // A write that failed: the reason stays in the sheet.
        rig.fixture.prompter.savePath = rig.recordings + "/no/such/folder/notes.srt";
        // waitFor runs the save-panel coroutine to its end before the sheet is checked and
        // captured.
        QCoro::waitFor(exportSheet.presentSavePanel());
        QVERIFY(exportSheet.isVisible());
        QVERIFY(!screenshot::saveSettled(
            &exportSheet, screenshot::variant("history-export-failed", dark), 30)
                     .isEmpty());
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestHistoryScreenshots)
#include "tst_history_screenshots_x11.moc"
