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
        QCOMPARE(json->value("id").toString(), QString("6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B"));
        QCOMPARE(json->value("modelUsed").toString(), QString("large-v3-turbo"));
        QVERIFY(!json->value("wordTimestamps").toArray().at(1).toObject().contains("probability"));
        QVERIFY(!json->contains("confidence"));
        const auto back = TranscriptionResult::fromJson(*json);
        QVERIFY(back);
        QCOMPARE(*back, r);
        const auto bytes = TranscriptionResult::encodeList({ r, r });
        QVERIFY(bytes);
        QVERIFY(!bytes->contains("\n"));
        QCOMPARE(TranscriptionResult::decodeList(*bytes)->size(), 2);
    }

    void requiredKeysOnly()
    {
        const auto r = TranscriptionResult::fromJson(requiredOnly());
        QVERIFY(r);
        QVERIFY(!r->improvedText && !r->language && !r->confidence && !r->wordTimestamps
            && !r->audioFileURL);
        QCOMPARE(r->toJson()->keys().size(), 6);
        QCOMPARE(r->date(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("turbo model") << "modelUsed" << QJsonValue("large-v3-turbo") << true;
        QTest::newRow("unknown model") << "modelUsed" << QJsonValue("large") << false;
        QTest::newRow("improved null") << "improvedText" << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("text null") << "text" << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("id not uuid") << "id" << QJsonValue("not-a-uuid") << false;
        QTest::newRow("lower-case id")
            << "id" << QJsonValue("6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b") << true;
        QTest::newRow("duration as string") << "duration" << QJsonValue("1") << false;
        QTest::newRow("bad url") << "audioFileURL" << QJsonValue("http://[::1") << false;
        QTest::newRow("word without end")
            << "wordTimestamps"
            << QJsonValue(QJsonArray { QJsonObject { { "word", "a" }, { "start", 0 } } }) << false;
        QTest::newRow("unknown key") << "mood" << QJsonValue("happy") << true;
        QTest::newRow("negative timestamp") << "timestamp" << QJsonValue(-86400.5) << true;
    }
    void decoding()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QJsonObject object = requiredOnly();
        object.insert(key, value);
        const auto r = TranscriptionResult::fromJson(object);
        QCOMPARE(bool(r), decodes);
        // One bad element fails the whole history.
        const QJsonArray history { requiredOnly(), object };
        QCOMPARE(bool(TranscriptionResult::decodeList(QJsonDocument(history).toJson())), decodes);
        if (r && key == "improvedText") QVERIFY(!r->toJson()->contains("improvedText"));
    }

    void emptyWordListStaysAnEmptyList()
    {
        TranscriptionResult r = sample();
        r.wordTimestamps = QList<WordTimestamp> {};
        const auto json = r.toJson();
        QCOMPARE(json->value("wordTimestamps"), QJsonValue(QJsonArray {}));
        const auto back = TranscriptionResult::fromJson(*json);
        QVERIFY(back->wordTimestamps && back->wordTimestamps->isEmpty());
        QCOMPARE(TranscriptionResult::decodeList("[]"),
            std::optional<QList<TranscriptionResult>>(QList<TranscriptionResult> {}));
    }

    void timestampMeaning()
    {
        const QDateTime before(QDate(2000, 12, 31), QTime(0, 0), Qt::UTC);
        QCOMPARE(TranscriptionResult::referenceSeconds(before), -86400.0);
        TranscriptionResult r = sample();
        r.timestamp = 1.0 / 3.0; // numbers read back exactly
        QCOMPARE(TranscriptionResult::fromJson(*r.toJson())->timestamp, 1.0 / 3.0);
    }

    // A stored record may carry any finite number; its date stays on the right side of now.
    void hugeTimestampsGiveABoundedDate()
    {
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        TranscriptionResult r = sample();
        r.timestamp = 1e300;
        QVERIFY(r.date().isValid());
        QVERIFY(r.date() > reference.addYears(200000));
        r.timestamp = -1e300;
        QVERIFY(r.date().isValid());
        QVERIFY(r.date() < reference.addYears(-200000));
        const auto decoded = TranscriptionResult::fromJson(
            QJsonDocument::fromJson(R"({"id":"00000000-0000-0000-0000-000000000000","text":"a",)"
                                    R"("timestamp":1e308,"duration":1,"processingTime":0,)"
                                    R"("modelUsed":"base"})")
                .object());
        QVERIFY(decoded);
        QVERIFY(decoded->date() > reference);
    }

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
        QVERIFY(!r.toJson());
        QVERIFY(!TranscriptionResult::encodeList({ sample(), r }));
    }

    void equality()
    {
        const TranscriptionResult a = sample();
        TranscriptionResult b = a;
        QCOMPARE(a, b);
        b.improvedText.reset();
        QVERIFY(!(a == b));
        QCOMPARE(qHash(a), qHash(b));
        TranscriptionResult nan = a;
        nan.duration = std::nan("");
        QVERIFY(!(nan == nan));

        const WordTimestamp w { "a", 0, 1, 0.5 };
        QCOMPARE(w, (WordTimestamp { "a", 0, 1, 0.5 }));
        QVERIFY(w.id() != w.id());
    }
};

QTEST_GUILESS_MAIN(TestTranscriptionRecords)
#include "tst_transcriptionrecords.moc"
