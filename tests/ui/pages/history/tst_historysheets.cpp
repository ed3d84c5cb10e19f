/*
 * Tests the two history sheets: the details sheet's rows, word count, transcript padding and
 * recording reveal, and the export sheet from format choice through the save dialog to the written
 * and revealed file. The static helpers detailRows and wordCount are checked against data tables.
 * The sheet tests build a HistoryRig, whose prompter and revealer record what the sheets ask of
 * them. The export tests forward the prompter to a real PromptSheet, answer its save dialog from
 * saveDialogShown through lateanswer, and then wait on exportFinished, whose first argument
 * reports success. The failure tests count "[Export]" log lines with LogCapture and use a TinyDisk
 * to run out of space.
 */
#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "support/LateAnswer.h"
#include "support/LogCapture.h"
#include "support/TinyDisk.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/StyledLabel.h"
#include "support/WidgetTestMain.h"
#include "HistoryTestData.h"
#include "ui/app/PromptSheet.h"
#include "ui/pages/history/ExportOptionsSheet.h"
#include "ui/pages/history/HistoryRowView.h"
#include "ui/pages/history/TranscriptionDetailsSheet.h"

// Registers ExportFormat with the meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(ExportFormat)

namespace {

// How long an export may take: the first file dialog of a run alone takes over 5 s under the
// sanitizers on a busy machine. A passing run waits only as long as the export takes.
constexpr int kExportWaitMs = 20000;

// A record with improved text, a language and three word timings that run from 0.0 s to 1.6 s;
// those bounds give the SubRip cue "00:00:00,000 --> 00:00:01,600" expected in exportsEachFormat.
TranscriptionResult fullRecord()
{
    auto r = historyRecord(QStringLiteral("Hello there world"), 0, 2.0);
    // Set so the export tests can show that only the original text is ever written.
    r.improvedText = QStringLiteral("Improved, never exported.");
    r.language = QStringLiteral("en");
    r.wordTimestamps = QList<WordTimestamp> { { "Hello", 0.0, 0.4, 0.9 }, { "there", 0.5, 0.9, {} },
        { "world", 1.0, 1.6, 0.8 } };
    return r;
}

// Written out here, not taken from the code under test.
QString extension(ExportFormat format)
{
    // Gives each export's expected file name independently, so a wrong extension chosen by the
    // sheet shows up as a mismatch.
    switch (format) {
    case ExportFormat::text:
        return ".txt";
    case ExportFormat::markdown:
        return ".md";
    case ExportFormat::json:
        return ".json";
    case ExportFormat::srt:
        return ".srt";
    }
    // Reached only for a value outside the four cases; the expected name then has no extension.
    return {};
}

QString readAll(const QString& path)
{
    QFile file(path);
    // Returns a marker rather than an empty string, so a missing or unreadable file fails a
    // comparison or a startsWith check instead of passing as empty text.
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The details sheet's rows and reveal, and the export sheet from choice to file on disk.
class TestHistorySheets : public QObject
{
    Q_OBJECT
private slots:
    // Fixes the locale so the dates, times, decimals and percentages in the expected rows come out
    // in these English forms on any machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void detailRows_data()
    {
        QTest::addColumn<TranscriptionResult>("result");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("values");
        // Zero duration: the real-time factor row must still appear and read "0.00x" instead of
        // coming from a division by zero.
        auto plain = historyRecord("a b", 0, 0.0);
        QTest::newRow("no language or confidence, zero duration")
            << plain
            << QStringList { "Date", "Duration", "Processing Time", "Real-time Factor", "Model",
                   "Word Count" }
            << QStringList { "Mar 14, 2026, 9:30:00 AM", "0.0 seconds", "1.27 seconds", "0.00x",
                   "Base (Multilingual)", "2" };
        // 4.1 s of audio with 1.27 s of processing gives 1.27 / 4.1 ≈ 0.3098, shown as "0.31x"; a
        // confidence of 0.873 rounds to "87%" and the language is upper-cased. The Language and
        // Confidence rows appear only when set, between Model and Word Count.
        auto full = historyRecord("x", 0, 4.1);
        full.language = QStringLiteral("en");
        full.confidence = 0.873;
        QTest::newRow("all rows") << full
                                  << QStringList { "Date", "Duration", "Processing Time",
                                         "Real-time Factor", "Model", "Language", "Confidence",
                                         "Word Count" }
                                  << QStringList { "Mar 14, 2026, 9:30:00 AM", "4.1 seconds",
                                         "1.27 seconds", "0.31x", "Base (Multilingual)", "EN",
                                         "87%", "1" };
    }
    void detailRows()
    {
        QFETCH(TranscriptionResult, result);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, values);
        QStringList shownLabels, shownValues;
        // Labels and values are collected in row order, so both which rows appear and their order
        // are compared.
        for (const auto& row : TranscriptionDetailsSheet::detailRows(result)) {
            shownLabels << row.label;
            shownValues << row.value;
        }
        QCOMPARE(shownLabels, labels);
        QCOMPARE(shownValues, values);
    }

    void wordCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // A run of spaces makes no empty word.
        QTest::newRow("two spaces") << "one  two" << 2;
        // Only spaces separate words, so a line feed on its own leaves "one\ntwo" as a single
        // word.
        QTest::newRow("line feed only") << "one\ntwo" << 1;
        QTest::newRow("empty") << "" << 0;
        // Spaces at either end add no words.
        QTest::newRow("leading and trailing") << " one two " << 2;
    }
    void wordCount()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(TranscriptionDetailsSheet::wordCount(text), count);
    }

    // The transcript box: the text stops at the box's padding at the top and the bottom,
    // whether the text fits or scrolls, instead of running up to the box's edge.
    void transcriptKeepsItsPadding_data()
    {
        QTest::addColumn<int>("sentences");
        QTest::newRow("fits") << 1;
        QTest::newRow("scrolls") << 8;
    }
    void transcriptKeepsItsPadding()
    {
        QFETCH(int, sentences);
        HistoryRig rig;
        // Eight repetitions overflow the box, so the scrolling row has something to scroll;
        // trimmed drops the last trailing space.
        const QString text = QString("Let's move the weekly sync to Thursday afternoon and send "
                                     "the notes to the whole team before then. ")
                                 .repeated(sentences)
                                 .trimmed();
        // All the details and a recording: the transcript box gets the least room.
        auto record = historyRecord(text);
        record.language = QStringLiteral("en");
        record.confidence = 0.87;
        // Gives the record an audio URL, so the sheet also lays out its recording part and the
        // transcript box gets less room.
        record.audioFileURL = QUrl::fromLocalFile(rig.recordings + "/recording_1.wav");
        TranscriptionDetailsSheet sheet(record, rig.revealer, rig.recordings);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto* scroll = sheet.findChild<QScrollArea*>("transcriptScroll");
        auto* label = sheet.findChild<QLabel*>("transcriptText");
        QVERIFY(scroll && label);
        QCOMPARE(label->text(), text);
        // Walks up from the scroll area to the nearest CardFrame ancestor, the box whose edges the
        // padding is measured from.
        auto* box = scroll->parentWidget();
        while (box && !qobject_cast<CardFrame*>(box))
            box = box->parentWidget();
        QVERIFY(box);
        // The first pass checks the top of the text, the second scrolls to the maximum so the end
        // is at the bottom of the view; when the text fits, the maximum is 0 and both passes see
        // the same view.
        for (const bool end : { false, true }) {
            if (end) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            // Lets the scroll and any pending layout take effect before positions are read.
            QCoreApplication::processEvents();
            // What of the text shows: the label's text area clipped by the view, in the box's
            // coordinates.
            const QRect view(
                scroll->viewport()->mapTo(box, QPoint(0, 0)), scroll->viewport()->size());
            const QRect area = label->contentsRect();
            const QRect shown
                = view.intersected(QRect(label->mapTo(box, area.topLeft()), area.size()));
            // QRect::bottom() is top + height - 1, so the gap under the text is height - 1 -
            // bottom; both gaps must be at least 12 px.
            QVERIFY2(shown.top() >= 12 && box->height() - 1 - shown.bottom() >= 12,
                qPrintable(QString("text from %1 to %2 in a box of %3")
                               .arg(shown.top())
                               .arg(shown.bottom())
                               .arg(box->height())));
        }
    }

    // "Show in File Manager" reveals a recording of ours; one outside the folder is not shown.
    void showInFinder()
    {
        HistoryRig rig;
        // The recordings folder may not exist yet in a fresh rig, and each file must exist for its
        // canonical path to resolve.
        QVERIFY(QDir().mkpath(rig.recordings));
        QTemporaryDir elsewhere;
        // The same file name in two folders, so the two records differ only in whether the file
        // lies inside the recordings folder.
        for (const QString& folder : { rig.recordings, elsewhere.path() }) {
            QFile file(folder + "/take.wav");
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        auto ours = fullRecord();
        ours.audioFileURL = QUrl::fromLocalFile(rig.recordings + "/take.wav");
        TranscriptionDetailsSheet sheet(ours, rig.revealer, rig.recordings);
        QVERIFY(sheet.showInFinderButton());
        QTest::mouseClick(sheet.showInFinderButton(), Qt::LeftButton);
        // The revealer receives the canonical path, so symlinks in the temporary path resolve to
        // the same string as the one built here.
        QCOMPARE(rig.revealer.revealed,
            QStringList { QFileInfo(rig.recordings + "/take.wav").canonicalFilePath() });

        auto foreign = fullRecord();
        foreign.audioFileURL = QUrl::fromLocalFile(elsewhere.path() + "/take.wav");
        TranscriptionDetailsSheet other(foreign, rig.revealer, rig.recordings);
        // The capture starts only now, so the one expected line comes from the refused reveal
        // alone.
        LogCapture log;
        other.showInFinder();
        // Still one entry: the file outside the recordings folder was not passed to the revealer.
        QCOMPARE(rig.revealer.revealed.size(), 1);
        QCOMPARE(log.lines().size(), 1);

        // Return closes the sheet, even with the reveal button focused.
        sheet.show();
        sheet.showInFinderButton()->setFocus();
        // The key goes to the sheet; the reveal count staying at one shows that Return closed the
        // sheet instead of pressing the focused button.
        QTest::keyClick(&sheet, Qt::Key_Return);
        QVERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QCOMPARE(rig.revealer.revealed.size(), 1);

        // No recording: no audio group at all.
        TranscriptionDetailsSheet none(historyRecord("x"), rig.revealer, rig.recordings);
        // Without an audio URL the accessor returns null, so callers must check it before use.
        QVERIFY(!none.showInFinderButton());
    }

    // SubRip turns both switches off; other formats turn metadata on again, and word times
    // only when the record has a word list. Values never change.
    void enabledRules()
    {
        HistoryRig rig;
        ExportOptionsSheet sheet(fullRecord(), rig.fixture.prompter, rig.revealer);
        // Defaults: plain text, timestamps off, metadata on.
        QCOMPARE(sheet.exportFormat(), ExportFormat::text);
        QVERIFY(!sheet.includeTimestamps());
        QVERIFY(sheet.includeMetadata());
        QVERIFY(sheet.timestampsToggle()->isEnabled());
        sheet.formatButton(ExportFormat::srt)->click();
        // SubRip disables both toggles, yet includeMetadata keeps its true value: whether a toggle
        // is enabled follows the format, and its checked state is left alone.
        QVERIFY(!sheet.timestampsToggle()->isEnabled());
        QVERIFY(!sheet.metadataToggle()->isEnabled());
        QVERIFY(sheet.includeMetadata());
        sheet.formatButton(ExportFormat::markdown)->click();
        QVERIFY(sheet.timestampsToggle()->isEnabled());
        QVERIFY(sheet.metadataToggle()->isEnabled());

        auto noWords = fullRecord();
        noWords.wordTimestamps = std::nullopt;
        // With a nullopt word list the timestamps toggle stays disabled for every format.
        ExportOptionsSheet bare(noWords, rig.fixture.prompter, rig.revealer);
        for (const auto format : transcriptionexport::allFormats) {
            bare.formatButton(format)->click();
            QVERIFY(!bare.timestampsToggle()->isEnabled());
        }
        auto emptyWords = fullRecord();
        // A present but empty list still enables the toggle, so the list's presence decides, not
        // its length.
        emptyWords.wordTimestamps = QList<WordTimestamp>();
        ExportOptionsSheet empty(emptyWords, rig.fixture.prompter, rig.revealer);
        QVERIFY(empty.timestampsToggle()->isEnabled());
    }

    // Each format written through the real save dialog, answered a moment after it shows,
    // read back and revealed; the sheet closes. An existing file of that name is replaced.
    void exportsEachFormat_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("starts");
        // Each row gives the single name filter the dialog must offer and the text the written
        // file must begin with.
        QTest::newRow("text") << ExportFormat::text << "Plain text (*.txt)"
                              << "Transcription\n=============\nDate: ";
        QTest::newRow("markdown") << ExportFormat::markdown << "Markdown text (*.md)"
                                  << "# Transcription\n\n**Date:** ";
        QTest::newRow("json") << ExportFormat::json << "JSON (*.json)"
                              << "{";
        // SubRip writes one cue for the whole text, from the first word's start at 0.0 s to the
        // last word's end at 1.6 s.
        QTest::newRow("srt") << ExportFormat::srt << "SubRip subtitles (*.srt)"
                             << "1\n00:00:00,000 --> 00:00:01,600\nHello there world\n";
    }
    void exportsEachFormat()
    {
        QFETCH(ExportFormat, format);
        QFETCH(QString, filter);
        QFETCH(QString, starts);
        HistoryRig rig;
        PromptSheet prompts;
        // Forwarding lets a real save dialog show and emit saveDialogShown, while the prompter
        // still records each request in saveRequests.
        rig.fixture.prompter.forward = &prompts;
        QTemporaryDir out;
        const auto record = fullRecord();
        // The proposed name is built from the record's timestamp plus the format's extension.
        const QString name = "transcription_2026-03-14_093000" + extension(format);
        const QString path = out.path() + "/" + name;
        // A file already holds the target name, so the test can show it is replaced rather than
        // kept or appended to.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents that must go");
        old.close();
        QStringList filters;
        // Saves the dialog's name filters before answering it with the full target path.
        connect(&prompts, &PromptSheet::saveDialogShown, this, [&](QWidget* dialog) {
            filters = qobject_cast<QFileDialog*>(dialog)->nameFilters();
            lateanswer::saveAs(dialog, path);
        });

        ExportOptionsSheet sheet(record, rig.fixture.prompter, rig.revealer);
        sheet.show();
        sheet.formatButton(format)->click();
        // The spy is created before the click, so the finished signal cannot be missed.
        QSignalSpy finished(&sheet, &ExportOptionsSheet::exportFinished);
        QTest::mouseClick(sheet.exportButton(), Qt::LeftButton);
        // Polls for up to kExportWaitMs; a passing run moves on as soon as the one signal arrives.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kExportWaitMs);
        // A true first argument means the file was written.
        QCOMPARE(finished.first().first().toBool(), true);

        QCOMPARE(rig.fixture.prompter.saveRequests.size(), 1);
        QCOMPARE(rig.fixture.prompter.saveRequests.first().proposedName, name);
        QCOMPARE(filters, QStringList { filter });

        const QString written = readAll(path);
        QVERIFY2(written.startsWith(starts), qPrintable(written));
        QVERIFY(!written.contains("Improved, never exported."));
        QVERIFY(written.contains("Hello there world") || format == ExportFormat::json);
        // For JSON, the parsed object's "text" field must equal the record's original text.
        if (format == ExportFormat::json)
            QCOMPARE(
                QJsonDocument::fromJson(written.toUtf8()).object()["text"].toString(), record.text);
        // The revealer receives the absolute path of the written file.
        QCOMPARE(rig.revealer.revealed, QStringList { QFileInfo(path).absoluteFilePath() });
        QVERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        // A second Export in another sheet asks again: nothing stayed busy.
        ExportOptionsSheet next(record, rig.fixture.prompter, rig.revealer);
        next.show();
        // Drops the saveAs handler, so only the Escape handler answers the next dialog.
        disconnect(&prompts, nullptr, this, nullptr);
        connect(&prompts, &PromptSheet::saveDialogShown, this,
            [](QWidget* dialog) { lateanswer::press(dialog, Qt::Key_Escape); });
        QSignalSpy nextFinished(&next, &ExportOptionsSheet::exportFinished);
        // Return starts the export just as a click on Export does.
        QTest::keyClick(&next, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(nextFinished.size(), 1, kExportWaitMs);
        // Cancelling the dialog reports false and leaves the sheet open.
        QCOMPARE(nextFinished.first().first().toBool(), false);
        QVERIFY(next.isVisible());
    }

    void savedNameTakesTheFormatsExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("switchToSubtitles");
        QTest::addColumn<QString>("expected");
        // A bare name gets the current format's extension.
        QTest::newRow("no extension typed") << "notes" << false << "notes.txt";
        QTest::newRow("switched to SubRip while the dialog is open")
            << "notes.txt" << true << "notes.srt";
        QTest::newRow("no extension, switched") << "notes" << true << "notes.srt";
        // Dots inside the name are not taken as an extension, so ".txt" is still appended.
        QTest::newRow("a date's dots stay")
            << "meeting 2025.03.05" << false << "meeting 2025.03.05.txt";
    }
    // The file gets the extension of the format chosen when Save is pressed, and holds that
    // format; nothing is written under the other name.
    void savedNameTakesTheFormatsExtension()
    {
        QFETCH(QString, typed);
        QFETCH(bool, switchToSubtitles);
        QFETCH(QString, expected);
        HistoryRig rig;
        PromptSheet prompts;
        rig.fixture.prompter.forward = &prompts;
        QTemporaryDir out;
        ExportOptionsSheet sheet(fullRecord(), rig.fixture.prompter, rig.revealer);
        sheet.show();
        // When the row asks for it, the format switches to SubRip while the dialog is still open,
        // a quarter of lateanswer::kDelayMs after it shows; the dialog is then answered with the
        // typed name.
        connect(&prompts, &PromptSheet::saveDialogShown, this, [&](QWidget* dialog) {
            if (switchToSubtitles)
                QTimer::singleShot(lateanswer::kDelayMs / 4, &sheet, [&] {
                    // On the round button itself, where a user clicks.
                    auto* subtitles = sheet.formatButton(ExportFormat::srt);
                    // Half the button's height in from its left and top edges, so the click lands
                    // in the square at the button's start rather than on its label.
                    QTest::mouseClick(subtitles, Qt::LeftButton, {},
                        QPoint(subtitles->height() / 2, subtitles->height() / 2));
                    QCOMPARE(sheet.exportFormat(), ExportFormat::srt);
                });
            lateanswer::saveAs(dialog, out.path() + "/" + typed);
        });
        QSignalSpy finished(&sheet, &ExportOptionsSheet::exportFinished);
        QTest::mouseClick(sheet.exportButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kExportWaitMs);
        QCOMPARE(finished.first().first().toBool(), true);
        // Exactly one file in the folder: nothing was written under the typed name when the final
        // name differs.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList { expected });
        const QString written = readAll(out.path() + "/" + expected);
        // The content follows the format chosen when Save was pressed: SubRip output begins with
        // cue 1 at zero.
        QCOMPARE(written.startsWith("1\n00:00:00,000"), switchToSubtitles);
        QCOMPARE(rig.revealer.revealed, QStringList { out.path() + "/" + expected });
    }

    // The format changed while the dialog was open and a file of the new name exists: the
    // dialog asks again for that name before anything is replaced.
    void aRenamedTargetIsAskedForAgain()
    {
        HistoryRig rig;
        PromptSheet prompts;
        rig.fixture.prompter.forward = &prompts;
        QTemporaryDir out;
        // The file that the renamed target will run into.
        QFile existing(out.path() + "/notes.srt");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("kept until confirmed");
        existing.close();
        ExportOptionsSheet sheet(fullRecord(), rig.fixture.prompter, rig.revealer);
        sheet.show();
        QStringList proposed;
        connect(&prompts, &PromptSheet::saveDialogShown, this, [&](QWidget* dialog) {
            // Records the path each dialog proposes; the first call handles the original dialog,
            // the second the dialog that asks again.
            proposed << qobject_cast<QFileDialog*>(dialog)->selectedFiles().value(0);
            if (proposed.size() == 1) {
                // Switching to SubRip before answering with notes.txt makes the target notes.srt,
                // a name that already exists.
                sheet.formatButton(ExportFormat::srt)->click();
                lateanswer::saveAs(dialog, out.path() + "/notes.txt");
            } else {
                // When the second dialog shows, the existing file must still hold its old
                // contents.
                QCOMPARE(readAll(out.path() + "/notes.srt"), QString("kept until confirmed"));
                lateanswer::saveAs(dialog, out.path() + "/notes.srt");
            }
        });
        QSignalSpy finished(&sheet, &ExportOptionsSheet::exportFinished);
        QTest::mouseClick(sheet.exportButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kExportWaitMs);
        QCOMPARE(finished.first().first().toBool(), true);
        // Two dialogs: the rename made the sheet ask again, proposing the renamed path.
        QCOMPARE(proposed.size(), 2);
        QCOMPARE(proposed.last(), out.path() + "/notes.srt");
        QVERIFY(readAll(out.path() + "/notes.srt").startsWith("1\n00:00:00,000"));
        // notes.txt was never created.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList { "notes.srt" });
    }

    // On a full disk the old export stays as it was, one line is logged and the sheet stays
    // open; once there is room again the same export succeeds.
    void fullDiskKeepsTheOldFile()
    {
        TinyDisk disk(256 * 1024);
        // Stops the test with the disk's own error text if it could not be mounted.
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        const QString path = disk.path() + "/transcription_2026-03-14_093000.md";
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("# The export of yesterday\n");
        old.close();
        // Fills the disk after the old export is written, so that file exists and a new version
        // has no room.
        disk.fill();

        HistoryRig rig;
        PromptSheet prompts;
        rig.fixture.prompter.forward = &prompts;
        connect(&prompts, &PromptSheet::saveDialogShown, this,
            [&](QWidget* dialog) { lateanswer::saveAs(dialog, path); });
        ExportOptionsSheet sheet(fullRecord(), rig.fixture.prompter, rig.revealer);
        sheet.show();
        sheet.formatButton(ExportFormat::markdown)->click();
        QSignalSpy finished(&sheet, &ExportOptionsSheet::exportFinished);
        {
            LogCapture log;
            QTest::mouseClick(sheet.exportButton(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kExportWaitMs);
            QCOMPARE(finished.first().first().toBool(), false);
            // Only lines tagged "[Export]" are counted, so other log output during the run cannot
            // change the count.
            const QStringList exportLines = log.lines().filter(QRegularExpression("^\\[Export\\]"));
            QCOMPARE(exportLines.size(), 1);
            QVERIFY2(exportLines.first().startsWith("[Export] Failed to save file: "),
                qPrintable(exportLines.first()));
        }
        // The failed save left the earlier export untouched.
        QCOMPARE(readAll(path), QString("# The export of yesterday\n"));
        // Hidden files are listed too, so any leftover partial or temporary file would appear;
        // only the filler and the old export may remain.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList { ".filler", QFileInfo(path).fileName() }));
        QVERIFY(sheet.isVisible());
        QVERIFY(rig.revealer.revealed.isEmpty());
        // Save was pressed and nothing was written: the sheet says why, whole, inside itself.
        auto* reason = sheet.findChild<StyledLabel*>("exportError");
        QVERIFY(reason && reason->isVisible());
        // The message ends with the system's reason for the failed write.
        QCOMPARE(reason->text(), QString("The file could not be saved: No space left on device"));
        QVERIFY(!reason->isCut());
        // The error line lies inside the sheet and above the Export button.
        QVERIFY(sheet.rect().contains(reason->geometry()));
        QVERIFY(reason->geometry().bottom() < sheet.exportButton()->geometry().top());

        // Frees space; the same sheet and the same dialog answer then write the markdown export
        // and close the sheet.
        disk.release();
        QTest::mouseClick(sheet.exportButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, kExportWaitMs);
        QCOMPARE(finished.last().first().toBool(), true);
        QVERIFY(readAll(path).startsWith("# Transcription\n"));
        QVERIFY(!sheet.isVisible());
    }

    // A cancelled dialog does nothing; a failed write logs one line and keeps the sheet open
    // with its choices.
    void cancelAndFailure()
    {
        HistoryRig rig;
        ExportOptionsSheet sheet(fullRecord(), rig.fixture.prompter, rig.revealer);
        sheet.show();
        sheet.formatButton(ExportFormat::markdown)->click();
        sheet.timestampsToggle()->setChecked(true);
        QSignalSpy finished(&sheet, &ExportOptionsSheet::exportFinished);

        // With no save path the prompter answers like a cancelled dialog.
        rig.fixture.prompter.savePath = std::nullopt;
        QTest::keyClick(&sheet, Qt::Key_Return);
        // A cancel still emits exportFinished once.
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(sheet.isVisible());
        QVERIFY(rig.revealer.revealed.isEmpty());

        QTemporaryDir out;
        // A path inside folders that don't exist, so the write fails.
        rig.fixture.prompter.savePath = out.path() + "/no/such/folder/file.md";
        LogCapture log;
        QTest::mouseClick(sheet.exportButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(finished.last().first().toBool(), false);
        // The sheet growing for its error line draws a warning from the test's window system.
        const QStringList exportLines = log.lines().filter(QRegularExpression("^\\[Export\\]"));
        QCOMPARE(exportLines.size(), 1);
        QVERIFY(exportLines.first().startsWith("[Export] Failed to save file: "));
        QVERIFY(sheet.isVisible());
        QVERIFY(sheet.errorLine()->isVisible());
        QVERIFY(sheet.errorLine()->text().startsWith("The file could not be saved: "));
        // The chosen format and the timestamps choice survive the failure.
        QCOMPARE(sheet.exportFormat(), ExportFormat::markdown);
        QVERIFY(sheet.includeTimestamps());
        QVERIFY(rig.revealer.revealed.isEmpty());

        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(!sheet.isVisible());
        // Escape closes the sheet without another save request: two requests in all, one per
        // Export.
        QCOMPARE(rig.fixture.prompter.saveRequests.size(), 2);
    }

    // The row's Export and Details buttons open their sheets, each from its initial state.
    void rowOpensSheets()
    {
        HistoryRig rig;
        QWidget window;
        HistoryRowView row(fullRecord(), rig.services(), &window);
        window.show();
        row.setSelected(true);
        // The row is selected first so its action bar shows and the button can be clicked.
        QTest::mouseClick(row.actionButton("exportButton"), Qt::LeftButton);
        QVERIFY(row.exportSheet());
        QVERIFY(row.exportSheet()->isVisible());
        row.exportSheet()->formatButton(ExportFormat::json)->click();
        // The row releases its sheet after the sheet closes, but not at once, so the check polls.
        row.exportSheet()->reject();
        QTRY_VERIFY(!row.exportSheet());
        QTest::mouseClick(row.actionButton("exportButton"), Qt::LeftButton);
        // A fresh sheet: the JSON choice made in the first one is not carried over.
        QCOMPARE(row.exportSheet()->exportFormat(), ExportFormat::text);
        row.exportSheet()->reject();

        QTest::mouseClick(row.actionButton("detailsButton"), Qt::LeftButton);
        QVERIFY(row.detailsSheet());
        QVERIFY(row.detailsSheet()->isVisible());
        row.detailsSheet()->accept();
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestHistorySheets)
#include "tst_historysheets.moc"
