#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "support/LogCapture.h"
#include "support/WidgetTestMain.h"
#include "HistoryTestData.h"
#include "ui/pages/history/ExportOptionsSheet.h"
#include "ui/pages/history/HistoryRowView.h"
#include "ui/pages/history/TranscriptionDetailsSheet.h"

Q_DECLARE_METATYPE(ExportFormat)

namespace {

TranscriptionResult fullRecord()
{
    auto r = historyRecord(QStringLiteral("Hello there world"), 0, 2.0);
    r.improvedText = QStringLiteral("Improved, never exported.");
    r.language = QStringLiteral("en");
    r.wordTimestamps = QList<WordTimestamp> { { "Hello", 0.0, 0.4, 0.9 }, { "there", 0.5, 0.9, {} },
        { "world", 1.0, 1.6, 0.8 } };
    return r;
}

QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The details sheet's rows and reveal, and the export sheet from choice to file on disk.
class TestHistorySheets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void detailRows_data()
    {
        QTest::addColumn<TranscriptionResult>("result");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("values");
        auto plain = historyRecord("a b", 0, 0.0);
        QTest::newRow("no language or confidence, zero duration")
            << plain
            << QStringList { "Date", "Duration", "Processing Time", "Real-time Factor", "Model",
                   "Word Count" }
            << QStringList { "Mar 14, 2026, 9:30:00 AM", "0.0 seconds", "1.27 seconds", "0.00x",
                   "Base (Multilingual)", "2" };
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
        QTest::newRow("two spaces") << "one  two" << 2;
        QTest::newRow("line feed only") << "one\ntwo" << 1;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("leading and trailing") << " one two " << 2;
    }
    void wordCount()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(TranscriptionDetailsSheet::wordCount(text), count);
    }

    // "Show in File Manager" reveals a recording of ours; one outside the folder is not shown.
    void showInFinder()
    {
        HistoryRig rig;
        QVERIFY(QDir().mkpath(rig.recordings));
        QTemporaryDir elsewhere;
        for (const QString& folder : { rig.recordings, elsewhere.path() }) {
            QFile file(folder + "/take.wav");
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        auto ours = fullRecord();
        ours.audioFileURL = QUrl::fromLocalFile(rig.recordings + "/take.wav");
        TranscriptionDetailsSheet sheet(ours, rig.revealer, rig.recordings);
        QVERIFY(sheet.showInFinderButton());
        QTest::mouseClick(sheet.showInFinderButton(), Qt::LeftButton);
        QCOMPARE(rig.revealer.revealed,
            QStringList { QFileInfo(rig.recordings + "/take.wav").canonicalFilePath() });

        auto foreign = fullRecord();
        foreign.audioFileURL = QUrl::fromLocalFile(elsewhere.path() + "/take.wav");
        TranscriptionDetailsSheet other(foreign, rig.revealer, rig.recordings);
        LogCapture log;
        other.showInFinder();
        QCOMPARE(rig.revealer.revealed.size(), 1);
        QCOMPARE(log.lines().size(), 1);

        // Return closes the sheet, even with the reveal button focused.
        sheet.show();
        sheet.showInFinderButton()->setFocus();
        QTest::keyClick(&sheet, Qt::Key_Return);
        QVERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QCOMPARE(rig.revealer.revealed.size(), 1);

        // No recording: no audio group at all.
        TranscriptionDetailsSheet none(historyRecord("x"), rig.revealer, rig.recordings);
        QVERIFY(!none.showInFinderButton());
    }

    // SubRip turns both switches off; other formats turn metadata on again, and word times
    // only when the record has a word list. Values never change.
    void enabledRules()
    {
        HistoryRig rig;
        ExportOptionsSheet sheet(fullRecord(), rig.fixture.prompter, rig.revealer);
        QCOMPARE(sheet.exportFormat(), ExportFormat::text);
        QVERIFY(!sheet.includeTimestamps());
        QVERIFY(sheet.includeMetadata());
        QVERIFY(sheet.timestampsToggle()->isEnabled());
        sheet.formatButton(ExportFormat::srt)->click();
        QVERIFY(!sheet.timestampsToggle()->isEnabled());
        QVERIFY(!sheet.metadataToggle()->isEnabled());
        QVERIFY(sheet.includeMetadata());
        sheet.formatButton(ExportFormat::markdown)->click();
        QVERIFY(sheet.timestampsToggle()->isEnabled());
        QVERIFY(sheet.metadataToggle()->isEnabled());

        auto noWords = fullRecord();
        noWords.wordTimestamps = std::nullopt;
        ExportOptionsSheet bare(noWords, rig.fixture.prompter, rig.revealer);
        for (const auto format : transcriptionexport::allFormats) {
            bare.formatButton(format)->click();
            QVERIFY(!bare.timestampsToggle()->isEnabled());
        }
        auto emptyWords = fullRecord();
        emptyWords.wordTimestamps = QList<WordTimestamp>();
        ExportOptionsSheet empty(emptyWords, rig.fixture.prompter, rig.revealer);
        QVERIFY(empty.timestampsToggle()->isEnabled());
    }

    // Each format written through the save dialog into a folder, read back, revealed; the
    // sheet closes. An existing file of that name is replaced.
    void exportsEachFormat_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("starts");
        QTest::newRow("text") << ExportFormat::text << "Transcription\n=============\nDate: ";
        QTest::newRow("markdown") << ExportFormat::markdown << "# Transcription\n\n**Date:** ";
        QTest::newRow("json") << ExportFormat::json << "{";
        QTest::newRow("srt") << ExportFormat::srt
                             << "1\n00:00:00,000 --> 00:00:01,600\nHello there world\n";
    }
    void exportsEachFormat()
    {
        QFETCH(ExportFormat, format);
        QFETCH(QString, starts);
        HistoryRig rig;
        QTemporaryDir out;
        const auto record = fullRecord();
        const QString path
            = out.path() + "/" + transcriptionexport::proposedFileName(record, format);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents that must go");
        old.close();
        rig.fixture.prompter.savePath = path;

        ExportOptionsSheet sheet(record, rig.fixture.prompter, rig.revealer);
        sheet.show();
        sheet.formatButton(format)->click();
        QSignalSpy finished(&sheet, &ExportOptionsSheet::exportFinished);
        QTest::mouseClick(sheet.exportButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);

        QCOMPARE(rig.fixture.prompter.saveRequests.size(), 1);
        const auto request = rig.fixture.prompter.saveRequests.first();
        QCOMPARE(request.proposedName, transcriptionexport::proposedFileName(record, format));
        QVERIFY(request.proposedName.startsWith("transcription_2026-03-14_093000."));
        QCOMPARE(request.nameFilter, transcriptionexport::nameFilter(format));

        const QString written = readAll(path);
        QVERIFY2(written.startsWith(starts), qPrintable(written));
        QVERIFY(!written.contains("Improved, never exported."));
        QVERIFY(written.contains("Hello there world") || format == ExportFormat::json);
        if (format == ExportFormat::json)
            QCOMPARE(
                QJsonDocument::fromJson(written.toUtf8()).object()["text"].toString(), record.text);
        QCOMPARE(rig.revealer.revealed, QStringList { QFileInfo(path).absoluteFilePath() });
        QVERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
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

        rig.fixture.prompter.savePath = std::nullopt;
        QTest::keyClick(&sheet, Qt::Key_Return);
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(sheet.isVisible());
        QVERIFY(rig.revealer.revealed.isEmpty());

        QTemporaryDir out;
        rig.fixture.prompter.savePath = out.path() + "/no/such/folder/file.md";
        LogCapture log;
        QTest::mouseClick(sheet.exportButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(finished.last().first().toBool(), false);
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith("[Export] Failed to save file: "));
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.exportFormat(), ExportFormat::markdown);
        QVERIFY(sheet.includeTimestamps());
        QVERIFY(rig.revealer.revealed.isEmpty());

        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(!sheet.isVisible());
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
        QTest::mouseClick(row.actionButton("exportButton"), Qt::LeftButton);
        QVERIFY(row.exportSheet());
        QVERIFY(row.exportSheet()->isVisible());
        row.exportSheet()->formatButton(ExportFormat::json)->click();
        row.exportSheet()->reject();
        QTRY_VERIFY(!row.exportSheet());
        QTest::mouseClick(row.actionButton("exportButton"), Qt::LeftButton);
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
