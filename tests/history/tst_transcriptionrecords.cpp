/*
 * Checks how TranscriptionResult turns into JSON and back: single records through toJson and
 * fromJson, whole histories through encodeList and decodeList, and decodeNewest, which keeps only
 * the newest entries up to a limit and must agree with Qt's own JSON parser on each tested input.
 * Each case starts from sample(), a record with every optional field filled, or from
 * requiredOnly(), an object with just the mandatory keys, and changes one thing. Failure shows as
 * an empty optional, and one failing record makes a whole list fail. Timestamps count seconds from
 * midnight, 1 January 2001, UTC.
 */
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "history/TranscriptionResult.h"
#include "history/WordTimestamp.h"

class TestTranscriptionRecords : public QObject
{
    Q_OBJECT
private:
    // Fills every optional field so round trips cover present values, while the second word's
    // probability is std::nullopt to cover an absent one; the id is given lower-case and comes
    // back upper-case, and the timestamp and processing time are exact binary fractions.
    static TranscriptionResult sample()
    {
        TranscriptionResult r;
        r.id = QUuid::fromString(QStringLiteral("6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b"));
        r.text = "hello world";
        r.improvedText = "Hello world.";
        r.timestamp = 786000.125;
        r.duration = 2.5;
        r.processingTime = 0.4375;
        r.modelUsed = WhisperModelVariant::largev3Turbo;
        r.language = "en";
        r.wordTimestamps = QList<WordTimestamp> { { "hello", 0.0, 0.5, 0.91 },
            { "world", 0.5, 1.1, std::nullopt } };
        r.audioFileURL
            = QUrl::fromLocalFile("/home/u/.local/share/Quillmar/Recordings/recording_x.wav");
        return r;
    }
    // The six keys a record cannot do without; the id is upper-case as toJson writes it, and
    // timestamp 0 is the reference date itself.
    static QJsonObject requiredOnly()
    {
        return QJsonObject { { "id", "6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B" }, { "text", "hi" },
            { "timestamp", 0.0 }, { "duration", 1.0 }, { "processingTime", 0.25 },
            { "modelUsed", "base" } };
    }

private slots:
    void fullRecordRoundTrips()
    {
        const TranscriptionResult r = sample();
        const auto json = r.toJson();
        QVERIFY(json);
        // Ids are written upper-case whatever case they were read in, and the model by its raw
        // name.
        QCOMPARE(json->value("id").toString(), QString("6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B"));
        QCOMPARE(json->value("modelUsed").toString(), QString("large-v3-turbo"));
        // A word with no probability omits the key rather than writing null, and confidence, never
        // set in sample(), is left out entirely.
        QVERIFY(!json->value("wordTimestamps").toArray().at(1).toObject().contains("probability"));
        QVERIFY(!json->contains("confidence"));
        const auto back = TranscriptionResult::fromJson(*json);
        QVERIFY(back);
        // Every field, optional ones included, must survive the trip unchanged.
        QCOMPARE(*back, r);
        const auto bytes = TranscriptionResult::encodeList({ r, r });
        QVERIFY(bytes);
        // The saved list is compact, with no newline even between records.
        QVERIFY(!bytes->contains("\n"));
        QCOMPARE(TranscriptionResult::decodeList(*bytes)->size(), 2);
    }

    void requiredKeysOnly()
    {
        const auto r = TranscriptionResult::fromJson(requiredOnly());
        QVERIFY(r);
        QVERIFY(!r->improvedText && !r->language && !r->confidence && !r->wordTimestamps
            && !r->audioFileURL);
        // Absent optionals add no keys, so only the six required ones are written back.
        QCOMPARE(r->toJson()->keys().size(), 6);
        // Timestamp 0 is the reference date: midnight, 1 January 2001, UTC.
        QCOMPARE(r->date(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    }

    // Each row adds or overwrites one key of requiredOnly() and says whether the record still
    // decodes.
    void decoding_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("turbo model") << "modelUsed" << QJsonValue("large-v3-turbo") << true;
        // Only an exact raw variant name decodes; "large" names none.
        QTest::newRow("unknown model") << "modelUsed" << QJsonValue("large") << false;
        // Null in an optional field reads as absent, while null in a required one such as text
        // fails.
        QTest::newRow("improved null") << "improvedText" << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("text null") << "text" << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("id not uuid") << "id" << QJsonValue("not-a-uuid") << false;
        // Ids are accepted in either case.
        QTest::newRow("lower-case id")
            << "id" << QJsonValue("6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b") << true;
        // Numbers must be JSON numbers; a numeric string is refused.
        QTest::newRow("duration as string") << "duration" << QJsonValue("1") << false;
        QTest::newRow("bad url") << "audioFileURL" << QJsonValue("http://[::1") << false;
        // A word timestamp missing its end fails the whole record.
        QTest::newRow("word without end")
            << "wordTimestamps"
            << QJsonValue(QJsonArray { QJsonObject { { "word", "a" }, { "start", 0 } } }) << false;
        // Unknown keys are ignored.
        QTest::newRow("unknown key") << "mood" << QJsonValue("happy") << true;
        // Timestamps before the reference date are allowed; -86400.5 is half a second more than a
        // day before it.
        QTest::newRow("negative timestamp") << "timestamp" << QJsonValue(-86400.5) << true;
    }
    void decoding()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        // insert overwrites the key when requiredOnly() already has it, as for id or modelUsed.
        QJsonObject object = requiredOnly();
        object.insert(key, value);
        const auto r = TranscriptionResult::fromJson(object);
        QCOMPARE(bool(r), decodes);
        // One bad element fails the whole history.
        const QJsonArray history { requiredOnly(), object };
        QCOMPARE(bool(TranscriptionResult::decodeList(QJsonDocument(history).toJson())), decodes);
        // Only the "improved null" row gets here; a null that was read as absent is not written
        // back at all.
        if (r && key == "improvedText") QVERIFY(!r->toJson()->contains("improvedText"));
    }

    // Every stored address reads back the same after a save, and a recording's address as
    // earlier versions wrote it still names the same file. A "#" inside the fragment was held
    // as given and written encoded, and the two forms compared unequal: the record changed at
    // every save.
    void audioAddressesReadBackTheSame_data()
    {
        // The audioFileURL text exactly as it sits in the stored JSON.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("localFile"); // empty: not a local file
        QTest::newRow("two hashes") << "##" << QString();
        QTest::newRow("a hash in a file's fragment") << "file:///r/x.wav#y#z" << QString();
        QTest::newRow("encoded hash in the fragment") << "#%23" << QString();
        const QString folder = QStringLiteral("/home/u/.local/share/Quillmar/Recordings/");
        // Names holding a space, '#', '%', '?', brackets and non-ASCII letters, each stored in the
        // fully encoded form fromLocalFile gives.
        for (const QString& name : { QStringLiteral("recording_1.wav"), QStringLiteral("a b.wav"),
                 QStringLiteral("#1.wav"), QStringLiteral("100%.wav"), QStringLiteral("why?.wav"),
                 QStringLiteral("[1] é 日本.wav") }) {
            const QString path = folder + name;
            QTest::addRow("recording %s", qPrintable(name))
                << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) << path;
        }
    }
    // Reads the address in a one-record history, saves and reads again: the second read must equal
    // the first and the second save must match the first byte for byte, so repeated saves leave
    // the text unchanged.
    void audioAddressesReadBackTheSame()
    {
        QFETCH(QString, stored);
        QFETCH(QString, localFile);
        QJsonObject object = requiredOnly();
        object.insert("audioFileURL", stored);
        const auto read
            = TranscriptionResult::decodeList(QJsonDocument(QJsonArray { object }).toJson());
        QVERIFY(read && read->size() == 1);
        const auto saved = TranscriptionResult::encodeList(*read);
        QVERIFY(saved);
        QCOMPARE(TranscriptionResult::decodeList(*saved), read);
        QCOMPARE(TranscriptionResult::encodeList(*TranscriptionResult::decodeList(*saved)), saved);
        // A recording's decoded URL must still name the same file and re-encode to exactly the
        // stored text.
        if (!localFile.isEmpty()) {
            QCOMPARE(read->at(0).audioFileURL->toLocalFile(), localFile);
            QCOMPARE(read->at(0).audioFileURL->toString(QUrl::FullyEncoded), stored);
        }
    }

    // A stored history is walked, not parsed, so that a long record costs its bytes only: the
    // walk must accept and decode exactly what the parser does, and keep the same newest
    // entries, whatever the text's shape.
    void walkedHistoryReadsAsParsed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("limit");
        // Entry a has timestamp 0 and entry b timestamp 5, so with limit 1 only b is kept.
        const QByteArray a = QJsonDocument(requiredOnly()).toJson(QJsonDocument::Compact);
        QJsonObject later = requiredOnly();
        later.insert("timestamp", 5.0);
        later.insert("id", "0F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B");
        const QByteArray b = QJsonDocument(later).toJson(QJsonDocument::Compact);
        const QByteArray escapedKey = QByteArray(b).replace("\"timestamp\"", "\"time\\u0073tamp\"");
        const QByteArray tricky = QByteArray(a).replace(
            "\"text\":\"hi\"", "\"text\":\"a \\\"quoted\\\" }], \\\\ \\u00e9 \\ud83d\\ude00 [\"");
        QTest::newRow("two, indented") << "[\n  " + a + " ,\n\t" + b + "\n]\n" << 10;
        QTest::newRow("newest of two") << "[" + a + "," + b + "]" << 1;
        QTest::newRow("escaped member name") << "[" + a + "," + escapedKey + "]" << 1;
        QTest::newRow("escapes and brackets in text") << "[" + tricky + "]" << 10;
        // Every '5' in b, its timestamp's included, becomes 5e0, so numbers with exponents must be
        // read as the parser reads them.
        QTest::newRow("exponent timestamp")
            << "[" + QByteArray(b).replace("5", "5e0").replace("0F1C", "0F1C") + "," + a + "]" << 1;
        QTest::newRow("empty") << QByteArray("[ ]") << 10;
        // A single object parses but is not a list, so the walk must give no result either.
        QTest::newRow("object, not a list") << a << 10;
        QTest::newRow("trailing comma") << "[" + a + ",]" << 10;
        QTest::newRow("missing comma") << "[" + a + " " + b + "]" << 10;
        QTest::newRow("text after the list") << "[" + a + "] x" << 10;
        QTest::newRow("unterminated string") << QByteArray("[{\"text\":\"abc]") << 10;
        QTest::newRow("control character in a string")
            << QByteArray(a).replace("hi", "h\ti").prepend("[").append("]") << 10;
        QTest::newRow("bad escape")
            << QByteArray(a).replace("hi", "h\\qi").prepend("[").append("]") << 10;
        QTest::newRow("number with a leading zero")
            << QByteArray(a).replace("0.25", "00.25").prepend("[").append("]") << 10;
        QTest::newRow("bare word") << QByteArray("[tru]") << 10;
        // The bad bytes sit in an entry that limit 1 drops, yet the walk must still give what the
        // parser gives for the whole text.
        QTest::newRow("broken UTF-8 in a dropped entry") << "[" + b + ",\"\xff\"]" << 1;
        QTest::newRow("overlong UTF-8 in a dropped entry") << "[" + b + ",\"\xc0\xaf\"]" << 1;
        QTest::newRow("unclosed") << "[" + a << 10;
        // 3000 nested lists; the walk must answer as the parser does for nesting this deep.
        QTest::newRow("deep nesting")
            << "[" + QByteArray(3000, '[') + QByteArray(3000, ']') + "]" << 10;
        // A non-object entry in the dropped part, with an object nested inside it.
        QTest::newRow("a dropped entry that is not an object")
            << "[" + b + ",[1,2,{\"x\":null}]]" << 1;
        // With limit 10 the non-object entry is among those kept, so both readers must decide on
        // it.
        QTest::newRow("a kept entry that is not an object") << "[" + b + ",[1,2]]" << 10;
    }
    // The walk reads the raw bytes; the expected answer comes from Qt's parser, and it is empty
    // whenever the parser fails or gives no array.
    void walkedHistoryReadsAsParsed()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, limit);
        // -1 marks a total the walk has not set; totals are compared only when the parse
        // succeeded.
        qsizetype walkedTotal = -1;
        const auto walked = TranscriptionResult::decodeNewest(text, limit, &walkedTotal);
        QJsonParseError error {};
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        qsizetype parsedTotal = -1;
        const auto parsed = error.error == QJsonParseError::NoError && doc.isArray()
            ? TranscriptionResult::decodeNewest(QJsonValue(doc.array()), limit, &parsedTotal)
            : std::nullopt;
        QCOMPARE(walked, parsed);
        if (parsed) QCOMPARE(walkedTotal, parsedTotal);
    }

    // Numbers as the parser reads them: it takes "1.", ".5" and "7.e8" and refuses a number
    // beyond a double's range or one that underflows to zero. Every short string of number
    // characters and the edges of the range, in a member the walk only passes over and as the
    // timestamp that picks the newest entry.
    void numbersWalkedAsParsed()
    {
        // Edges of the double range: 1e400 and 2e308 overflow, 1e-400 and the 400-zero fraction
        // underflow to zero, while 1e-320 and the 320-zero fraction are tiny but not zero; 0e999
        // is zero, not an overflow, and the 290-digit number is large but in range.
        QByteArrayList numbers { "1e400", "-1e400", "1e-400", "1e-320", "2e308",
            "1.7976931348623157e308", "0e999", "0.0e-999", QByteArray(400, '9'),
            "0." + QByteArray(400, '0') + "1", "0." + QByteArray(320, '0') + "1",
            "-" + QByteArray(290, '1') + ".5" };
        // Builds every string of one to four characters from the eight in "019.eE+-": 8 + 64 + 512
        // + 4096 = 4680 candidates, most of them not numbers at all.
        QByteArrayList shorter { QByteArray() };
        for (int length = 1; length <= 4; ++length) {
            QByteArrayList longer;
            for (const QByteArray& start : std::as_const(shorter))
                for (const char c : QByteArray("019.eE+-"))
                    longer.append(start + c);
            numbers += longer;
            shorter = longer;
        }
        const QByteArray a = QJsonDocument(requiredOnly()).toJson(QJsonDocument::Compact);
        QJsonObject later = requiredOnly();
        later.insert("timestamp", 5.0);
        later.insert("id", "0F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B");
        const QByteArray b = QJsonDocument(later).toJson(QJsonDocument::Compact);
        // Both texts below cut a at its end, so it must end with its timestamp 0.
        QVERIFY(a.endsWith("\"timestamp\":0}"));
        for (const QByteArray& number : std::as_const(numbers)) {
            // member: the number becomes an extra member x in a, an entry that limit 1 drops when
            // valid, so the walk only passes over it.
            const QByteArray member = "[" + b + "," + a.chopped(1) + ",\"x\":" + number + "}]";
            // stamp: chopping "0}" puts the number in place of a's timestamp, so it decides the
            // newest entry; "9" beats b's 5 and keeps a, "1" keeps b.
            const QByteArray stamp = "[" + b + "," + a.chopped(2) + number + "}]";
            for (const QByteArray& text : { member, stamp }) {
                const auto walked = TranscriptionResult::decodeNewest(text, 1);
                QJsonParseError error {};
                const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
                const auto parsed = error.error == QJsonParseError::NoError
                    ? TranscriptionResult::decodeNewest(QJsonValue(doc.array()), 1)
                    : std::nullopt;
                // The failing text is printed so the offending number can be seen.
                QVERIFY2(walked == parsed, text.constData());
            }
        }
    }

    // An empty word list is written as [] and read back as present but empty, not as absent.
    void emptyWordListStaysAnEmptyList()
    {
        TranscriptionResult r = sample();
        r.wordTimestamps = QList<WordTimestamp> {};
        const auto json = r.toJson();
        QCOMPARE(json->value("wordTimestamps"), QJsonValue(QJsonArray {}));
        const auto back = TranscriptionResult::fromJson(*json);
        QVERIFY(back->wordTimestamps && back->wordTimestamps->isEmpty());
        // An empty history decodes to an empty list, not to failure.
        QCOMPARE(TranscriptionResult::decodeList("[]"),
            std::optional<QList<TranscriptionResult>>(QList<TranscriptionResult> {}));
    }

    void timestampMeaning()
    {
        const QDateTime before(QDate(2000, 12, 31), QTime(0, 0), Qt::UTC);
        // A day before the reference date is -86400 seconds.
        QCOMPARE(TranscriptionResult::referenceSeconds(before), -86400.0);
        TranscriptionResult r = sample();
        r.timestamp = 1.0 / 3.0; // numbers read back exactly
        QCOMPARE(TranscriptionResult::fromJson(*r.toJson())->timestamp, 1.0 / 3.0);
    }

    // A stored record may carry any finite number; its date stays on the right side of now.
    void hugeTimestampsGiveABoundedDate()
    {
        // The reference date that a timestamp of 0 stands for.
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        TranscriptionResult r = sample();
        r.timestamp = 1e300;
        QVERIFY(r.date().isValid());
        // 200000 years is about 6.3e12 seconds, far below 1e300, so the date must be bounded to
        // something valid yet still later than that.
        QVERIFY(r.date() > reference.addYears(200000));
        r.timestamp = -1e300;
        QVERIFY(r.date().isValid());
        QVERIFY(r.date() < reference.addYears(-200000));
        // A timestamp of 1e308 read from text, near a double's maximum, still gives a date after
        // the reference.
        const auto decoded = TranscriptionResult::fromJson(
            QJsonDocument::fromJson(R"({"id":"00000000-0000-0000-0000-000000000000","text":"a",)"
                                    R"("timestamp":1e308,"duration":1,"processingTime":0,)"
                                    R"("modelUsed":"base"})")
                .object());
        QVERIFY(decoded);
        QVERIFY(decoded->date() > reference);
    }

    // Five rows, one per numeric field picked in the switch below.
    void nonFiniteNumbersCannotBeWritten_data()
    {
        QTest::addColumn<int>("field");
        for (int i = 0; i < 5; ++i)
            QTest::newRow(QByteArray::number(i)) << i;
    }
    void nonFiniteNumbersCannotBeWritten()
    {
        QFETCH(int, field);
        TranscriptionResult r = sample();
        // Odd rows use NaN and even ones infinity: duration, confidence and timestamp get
        // infinity, processing time and the first word's end get NaN.
        const double bad = field % 2 ? std::nan("") : INFINITY;
        switch (field) {
        case 0:
            r.duration = bad;
            break;
        case 1:
            r.processingTime = bad;
            break;
        case 2:
            r.confidence = bad;
            break;
        case 3:
            (*r.wordTimestamps)[0].end = bad;
            break;
        case 4:
            r.timestamp = bad;
            break;
        }
        // toJson refuses a record holding a non-finite number.
        QVERIFY(!r.toJson());
        // One unwritable record out of two makes encodeList fail as a whole.
        QVERIFY(!TranscriptionResult::encodeList({ sample(), r }));
    }

    void equality()
    {
        const TranscriptionResult a = sample();
        TranscriptionResult b = a;
        QCOMPARE(a, b);
        b.improvedText.reset();
        QVERIFY(!(a == b));
        // The records differ, yet equal hashes are required, so qHash must not depend on
        // improvedText.
        QCOMPARE(qHash(a), qHash(b));
        TranscriptionResult nan = a;
        nan.duration = std::nan("");
        // Doubles compare as IEEE values, so a NaN field makes a record unequal to itself.
        QVERIFY(!(nan == nan));

        const WordTimestamp w { "a", 0, 1, 0.5 };
        QCOMPARE(w, (WordTimestamp { "a", 0, 1, 0.5 }));
        // id() gives a new value on each call, and equality does not look at it.
        QVERIFY(w.id() != w.id());
    }
};

QTEST_GUILESS_MAIN(TestTranscriptionRecords)
#include "tst_transcriptionrecords.moc"
