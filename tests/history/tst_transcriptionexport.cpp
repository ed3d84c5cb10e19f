/*
 * Tests the export of one transcription record as plain text, Markdown, JSON and SubRip, and the
 * helpers that name, label and filter export files. Every case starts from record(), a fixed
 * record at 14:07:09 UTC lasting 12.25 s, and withWords() gives it a word list; words(n) spaces
 * words one second apart so cue splits and times can be worked out by hand. initTestCase pins TZ
 * to UTC and the default locale to US English, which fixes dates such as "Mar 5, 2025, 2:07 PM".
 * JSON is checked through parsed() or byte for byte, and build() is compared with the per-format
 * functions to show which switches a format ignores.
 */
#include <cmath>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>
#include <QTimeZone>

#include "history/TranscriptionExport.h"

// Lets ExportFormat be a column of data-driven tests through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(ExportFormat)

using namespace transcriptionexport;

namespace {

// 5 March 2025, 14:07:09 (the tests run in UTC).
TranscriptionResult record()
{
    TranscriptionResult r;
    // A new random id for each call, so no test compares ids.
    r.id = QUuid::createUuid();
    r.text = QStringLiteral("Hello world, this is the raw text.");
    // Set only to show that every export uses text, never this.
    r.improvedText = QStringLiteral("Improved text that no export uses.");
    // Turns the UTC date-time into the seconds form the record stores.
    r.timestamp = TranscriptionResult::referenceSeconds(
        QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9), QTimeZone::utc()));
    // Shows as 00:00:12,250 in SubRip and as "12.2 seconds" in the metadata.
    r.duration = 12.25;
    r.processingTime = 1.25;
    r.modelUsed = WhisperModelVariant::base;
    return r;
}

// Words w1 ... wN, word i from i to i + 0.5 seconds.
QList<WordTimestamp> words(int count)
{
    QList<WordTimestamp> list;
    for (int i = 0; i < count; ++i)
        list.append({ QStringLiteral("w%1").arg(i + 1), double(i), i + 0.5, std::nullopt });
    return list;
}

TranscriptionResult withWords(std::optional<QList<WordTimestamp>> list)
{
    auto r = record();
    r.wordTimestamps = std::move(list);
    return r;
}

QJsonObject parsed(const QString& json)
{
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // On a parse error the returned object is empty, so the key comparisons fail and the warning
    // shows the text.
    if (error.error != QJsonParseError::NoError) qWarning() << error.errorString() << json;
    return document.object();
}

} // namespace

class TestTranscriptionExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        // The metadata date follows this locale, e.g. "Mar 5, 2025, 2:07 PM".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void srtTimestamps_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "00:00:00,000";
        // 2.3 is stored just below 2.3 and milliseconds are cut, not rounded, so it prints 299.
        QTest::newRow("just below a millisecond") << 2.3 << "00:00:02,299";
        QTest::newRow("hours minutes seconds") << 3661.5 << "01:01:01,500";
        QTest::newRow("99 minutes 59") << 5999.25 << "01:39:59,250";
        QTest::newRow("past 99 minutes") << 6000.0 << "01:40:00,000";
        // 360000.125 s is 100 hours; the hour field grows past two digits.
        QTest::newRow("hours past two digits") << 360000.125 << "100:00:00,125";
        QTest::newRow("fraction truncated") << 59.9999 << "00:00:59,999";
    }
    void srtTimestamps()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(srtTimestamp(seconds), expected);
    }

    // A time JSON cannot write or an integer cannot hold prints something sane, never
    // undefined behaviour.
    void srtTimestampOutOfRange()
    {
        // NaN prints as time zero; infinity and 1e300 only need to give some text.
        QCOMPARE(srtTimestamp(std::nan("")), QStringLiteral("00:00:00,000"));
        QVERIFY(!srtTimestamp(std::numeric_limits<double>::infinity()).isEmpty());
        QVERIFY(!srtTimestamp(1e300).isEmpty());
    }

    // A blank line ends a SubRip cue, and a time before the start is no time: a transcript or
    // a word with blank lines, or a negative time from a damaged record, keeps every cue whole.
    void srtCuesStayWhole()
    {
        TranscriptionResult text = record();
        text.text = QStringLiteral("First line\r\n\r\nSecond line\n");
        // The CRLF blank line becomes one line break and the trailing newline goes, so the cue
        // text has no blank line; the single cue ends with no newline.
        QCOMPARE(exportAsSRT(text),
            QStringLiteral("1\n00:00:00,000 --> ") + srtTimestamp(text.duration)
                + "\nFirst line\nSecond line");
        QCOMPARE(srtTimestamp(-1.25), QStringLiteral("00:00:00,000"));
        TranscriptionResult damaged = record();
        // A word with a blank line and negative times: its start is clamped to 0 and its blank
        // line becomes one line break, and the cue ends at the last word's end, 1.0.
        damaged.wordTimestamps = QList<WordTimestamp> { { "A\n\n", -2.5, -1.0, std::nullopt },
            { "B", 0.5, 1.0, std::nullopt } };
        QCOMPARE(exportAsSRT(damaged), QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\nA\n B\n"));
    }

    void srt_data()
    {
        QTest::addColumn<TranscriptionResult>("result");
        QTest::addColumn<QString>("expected");
        const QString single
            = "1\n00:00:00,000 --> 00:00:12,250\nHello world, this is the raw text.";
        // No word list and an empty one both give one cue from 0 to the duration holding the raw
        // text.
        QTest::newRow("no word list") << withWords(std::nullopt) << single;
        QTest::newRow("empty word list") << withWords(QList<WordTimestamp>()) << single;
        // A word cue ends with a newline, unlike the single-text cue.
        QTest::newRow("1 word") << withWords(words(1)) << "1\n00:00:00,000 --> 00:00:00,500\nw1\n";
        QTest::newRow("7 words") << withWords(words(7))
                                 << "1\n00:00:00,000 --> 00:00:06,500\nw1 w2 w3 w4 w5 w6 w7\n";
        // A cue holds at most seven words; the eighth opens cue 2 after a blank line, timed from
        // its own start to its end.
        QTest::newRow("8 words") << withWords(words(8))
                                 << "1\n00:00:00,000 --> 00:00:06,500\nw1 w2 w3 w4 w5 w6 w7\n"
                                    "\n"
                                    "2\n00:00:07,000 --> 00:00:07,500\nw8\n";
        // Fifteen words make cues of 7, 7 and 1, numbered from 1.
        QTest::newRow("15 words") << withWords(words(15))
                                  << "1\n00:00:00,000 --> 00:00:06,500\nw1 w2 w3 w4 w5 w6 w7\n"
                                     "\n"
                                     "2\n00:00:07,000 --> 00:00:13,500\nw8 w9 w10 w11 w12 w13 w14\n"
                                     "\n"
                                     "3\n00:00:14,000 --> 00:00:14,500\nw15\n";
        auto late = withWords(QList<WordTimestamp> { { "late", 6000.25, 6001.5, 0.9 } });
        // 6000.25 s is 1 h 40 min 0.25 s: minutes past 99 roll into hours.
        QTest::newRow("past 99 minutes") << late << "1\n01:40:00,250 --> 01:40:01,500\nlate\n";
    }
    void srt()
    {
        QFETCH(TranscriptionResult, result);
        QFETCH(QString, expected);
        QCOMPARE(exportAsSRT(result), expected);
    }

    // A cue with no words is empty text, not a numbered cue without words.
    void srtCueOfNoWordsIsEmpty() { QCOMPARE(srtCue(1, {}), QString()); }

    void plainText_data()
    {
        QTest::addColumn<TranscriptionResult>("result");
        QTest::addColumn<bool>("includeMetadata");
        QTest::addColumn<QString>("expected");
        auto spaced = record();
        spaced.text = QStringLiteral("  Text kept\nexactly \n");
        // With metadata off the text comes back unchanged, spaces and final newline included.
        QTest::newRow("metadata off: the text byte for byte") << spaced << false << spaced.text;
        // The title is underlined with one '=' per letter, then date, duration to one decimal and
        // the model's display name, a blank line and the text.
        QTest::newRow("metadata on") << record() << true
                                     << "Transcription\n=============\nDate: Mar 5, 2025, 2:07 PM\n"
                                        "Duration: 12.2 seconds\nModel: Base (Multilingual)\n\n"
                                        "Hello world, this is the raw text.";
    }
    void plainText()
    {
        QFETCH(TranscriptionResult, result);
        QFETCH(bool, includeMetadata);
        QFETCH(QString, expected);
        QCOMPARE(exportAsPlainText(result, includeMetadata), expected);
        // The word switch has no meaning for plain text.
        QCOMPARE(build(ExportFormat::text, withWords(words(3)), true, includeMetadata),
            exportAsPlainText(withWords(words(3)), includeMetadata));
    }

    void markdown_data()
    {
        QTest::addColumn<TranscriptionResult>("result");
        QTest::addColumn<bool>("includeTimestamps");
        QTest::addColumn<bool>("includeMetadata");
        QTest::addColumn<QString>("expected");
        // Markdown always starts with this heading, whatever the switches.
        const QString head = "# Transcription\n\n";
        const QString meta = "**Date:** Mar 5, 2025, 2:07 PM\n**Duration:** 12.2 seconds\n"
                             "**Model:** Base (Multilingual)\n\n---\n";
        const QString text = "Hello world, this is the raw text.";
        QTest::newRow("plain") << record() << false << false << head + text;
        QTest::newRow("metadata") << record() << false << true << head + meta + text;
        QTest::newRow("timestamps without a word list")
            << withWords(std::nullopt) << true << false << head + text;
        // An empty word list would export an empty document: the text stands in.
        QTest::newRow("timestamps with an empty word list")
            << withWords(QList<WordTimestamp>()) << true << true << head + meta + text;
        QTest::newRow("switch off keeps the text")
            << withWords(words(2)) << false << false << head + text;
        // Times chosen to show seconds cut (75.9 s as 01:15) and minutes not wrapped into hours
        // (3725 s as 62:05, 6000.4 s as 100:00).
        const QList<WordTimestamp> timed { { "Hello", 0.4, 0.9, {} }, { "there", 75.9, 76.2, {} },
            { "later", 3725.0, 3725.5, {} }, { "much", 6000.4, 6000.9, {} } };
        QTest::newRow("word list, minutes not capped")
            << withWords(timed) << true << true
            << head + meta + "[00:00] Hello [01:15] there [62:05] later [100:00] much ";
    }
    void markdown()
    {
        QFETCH(TranscriptionResult, result);
        QFETCH(bool, includeTimestamps);
        QFETCH(bool, includeMetadata);
        QFETCH(QString, expected);
        QCOMPARE(exportAsMarkdown(result, includeTimestamps, includeMetadata), expected);
    }

    void json_data()
    {
        QTest::addColumn<TranscriptionResult>("result");
        QTest::addColumn<bool>("includeTimestamps");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("wordCount");
        // Keys present in every JSON export; language appears only when set, wordTimestamps only
        // with the switch on and a list present.
        const QStringList base { "duration", "model", "processingTime", "text", "timestamp" };
        // The switch is on but there is no list, so no wordTimestamps key.
        QTest::newRow("no language, no words") << record() << true << base << -1;
        auto english = record();
        english.language = QStringLiteral("en");
        QTest::newRow("language") << english << false << (base + QStringList { "language" }) << -1;
        QTest::newRow("switch off hides words") << withWords(words(3)) << false << base << -1;
        // An empty list with the switch on still writes the key, with no entries.
        QTest::newRow("empty word list") << withWords(QList<WordTimestamp>()) << true
                                         << (base + QStringList { "wordTimestamps" }) << 0;
        QTest::newRow("words") << withWords(words(8)) << true
                               << (base + QStringList { "wordTimestamps" }) << 8;
    }
    void json()
    {
        QFETCH(TranscriptionResult, result);
        QFETCH(bool, includeTimestamps);
        QFETCH(QStringList, keys);
        QFETCH(int, wordCount);
        const auto object = parsed(exportAsJSON(result, includeTimestamps));
        auto actualKeys = object.keys();
        actualKeys.sort();
        keys.sort();
        QCOMPARE(actualKeys, keys);
        QCOMPARE(object["text"].toString(), result.text);
        // The record's time in ISO 8601 UTC with a Z suffix.
        QCOMPARE(object["timestamp"].toString(), QStringLiteral("2025-03-05T14:07:09Z"));
        QCOMPARE(object["duration"].toDouble(), 12.25);
        QCOMPARE(object["processingTime"].toDouble(), 1.25);
        // The model's raw name, while text and Markdown show "Base (Multilingual)".
        QCOMPARE(object["model"].toString(), QStringLiteral("base"));
        // A word count of -1 means the row has no array to check.
        if (wordCount >= 0) QCOMPARE(object["wordTimestamps"].toArray().size(), wordCount);
        // The metadata switch never changes JSON.
        QCOMPARE(build(ExportFormat::json, result, includeTimestamps, false),
            build(ExportFormat::json, result, includeTimestamps, true));
    }

    void jsonWordEntries()
    {
        auto r = withWords(QList<WordTimestamp> { { "a/b", 0.25, 0.5, 0.75 }, { "c", 1, 2, {} } });
        const auto list = parsed(exportAsJSON(r, true))["wordTimestamps"].toArray();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].toObject()["word"].toString(), QStringLiteral("a/b"));
        QCOMPARE(list[0].toObject()["start"].toDouble(), 0.25);
        QCOMPARE(list[0].toObject()["end"].toDouble(), 0.5);
        QCOMPARE(list[0].toObject()["probability"].toDouble(), 0.75);
        // A word without a probability keeps the key, with null as its value.
        QVERIFY(list[1].toObject().contains("probability"));
        QVERIFY(list[1].toObject()["probability"].isNull());
    }

    // Indented, one member per line; the text is the raw text, never the improved one.
    void jsonExact()
    {
        auto r = record();
        r.language = QStringLiteral("de");
        // Keys in alphabetical order, four-space indent, no newline after the closing brace.
        QCOMPARE(exportAsJSON(r, false),
            QStringLiteral("{\n"
                           "    \"duration\": 12.25,\n"
                           "    \"language\": \"de\",\n"
                           "    \"model\": \"base\",\n"
                           "    \"processingTime\": 1.25,\n"
                           "    \"text\": \"Hello world, this is the raw text.\",\n"
                           "    \"timestamp\": \"2025-03-05T14:07:09Z\"\n"
                           "}"));
    }

    // JSON would write a NaN as null and pass it off as a number.
    void jsonOfANonFiniteNumberIsEmptyObject()
    {
        auto r = record();
        r.duration = std::nan("");
        // One non-finite number turns the whole export into an empty object.
        QCOMPARE(exportAsJSON(r, false), QStringLiteral("{}"));
        auto w = withWords(
            QList<WordTimestamp> { { "x", 0, std::numeric_limits<double>::infinity(), {} } });
        QCOMPARE(exportAsJSON(w, true), QStringLiteral("{}"));
        // With words switched off the infinite end is not written, so the export is normal.
        QVERIFY(exportAsJSON(w, false) != QStringLiteral("{}"));
    }

    void fileNames_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        // "transcription_", the record's UTC date, an underscore, hours, minutes and seconds with
        // no separators, then the format's extension.
        QTest::newRow("text") << ExportFormat::text << "transcription_2025-03-05_140709.txt"
                              << "Plain Text (.txt)";
        QTest::newRow("markdown") << ExportFormat::markdown << "transcription_2025-03-05_140709.md"
                                  << "Markdown (.md)";
        QTest::newRow("json") << ExportFormat::json << "transcription_2025-03-05_140709.json"
                              << "JSON (.json)";
        QTest::newRow("srt") << ExportFormat::srt << "transcription_2025-03-05_140709.srt"
                             << "Subtitles (.srt)";
    }
    void fileNames()
    {
        QFETCH(ExportFormat, format);
        QFETCH(QString, name);
        QFETCH(QString, label);
        QCOMPARE(proposedFileName(record(), format), name);
        QCOMPARE(transcriptionexport::label(format), label);
        // The filter ends with the format's own pattern, e.g. "(*.txt)".
        QVERIFY(nameFilter(format).endsWith("(*" + fileExtension(format) + ")"));
    }

    // Each format allows one file type: a name ends in it whatever the user typed.
    void typedNamesTakeTheFormatsExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("written");
        QTest::newRow("no dot") << "/out/notes" << ExportFormat::text << "/out/notes.txt";
        QTest::newRow("its own") << "/out/notes.txt" << ExportFormat::text << "/out/notes.txt";
        // The format's own extension is kept as typed, in any case.
        QTest::newRow("its own, upper case")
            << "/out/notes.MD" << ExportFormat::markdown << "/out/notes.MD";
        QTest::newRow("another format's is replaced")
            << "/out/notes.txt" << ExportFormat::srt << "/out/notes.srt";
        QTest::newRow("a date's dots stay")
            << "/out/meeting 2025.03.05" << ExportFormat::text << "/out/meeting 2025.03.05.txt";
        QTest::newRow("a version's dot stays")
            << "/out/notes.v2" << ExportFormat::json << "/out/notes.v2.json";
        // A suffix that is no export format's extension stays and the format's extension is added
        // after it.
        QTest::newRow("an unrelated type stays")
            << "/out/notes.log" << ExportFormat::markdown << "/out/notes.log.md";
        // A trailing dot is dropped rather than doubled.
        QTest::newRow("a trailing dot") << "/out/notes." << ExportFormat::text << "/out/notes.txt";
        // Only the last path part is looked at for an extension.
        QTest::newRow("a dot in the folder only")
            << "/out/v1.2/notes" << ExportFormat::srt << "/out/v1.2/notes.srt";
        // A leading dot marks a hidden name, not an extension, so the extension is added.
        QTest::newRow("a hidden name") << "/out/.notes" << ExportFormat::text << "/out/.notes.txt";
    }
    void typedNamesTakeTheFormatsExtension()
    {
        QFETCH(QString, typed);
        QFETCH(ExportFormat, format);
        QFETCH(QString, written);
        QCOMPARE(pathWithExtension(typed, format), written);
    }
};

QTEST_GUILESS_MAIN(TestTranscriptionExport)
#include "tst_transcriptionexport.moc"
