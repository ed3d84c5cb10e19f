#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "history/HistoryLoader.h"
#include "platform/JsonSpans.h"
#include "platform/UserDefaults.h"

// The stored history is walked in place (a long record costs its bytes, not a parsed copy of
// them) and parsed whole only where the walk refuses it. Whichever reader runs, the user gets
// what the parser reads from the record, and a record the parser calls damaged gives no entries
// and is kept aside.
namespace {

const QString kKey = QStringLiteral("transcriptionHistory");

QByteArray entry(int id, const QByteArray& timestamp, const QByteArray& more = {})
{
    return "{\"id\":\"6F1C2A34-0000-4000-8000-00000000000" + QByteArray::number(id)
        + "\",\"text\":\"\",\"timestamp\":" + timestamp
        + ",\"duration\":1,\"processingTime\":0,\"modelUsed\":\"base\"" + more + "}";
}

QByteArray record(const QByteArrayList& entries)
{
    return "{\"type\":\"data\",\"value\":[" + entries.join(',') + "]}";
}

// What the parser reads from the file, as the store keeps records.
std::optional<QList<TranscriptionResult>> parsed(const QByteArray& file, qsizetype limit)
{
    QJsonParseError error {};
    const QJsonObject object = QJsonDocument::fromJson(file, &error).object();
    if (error.error != QJsonParseError::NoError || object.value("type") != "data"
        || object.value("base64").isString())
        return std::nullopt;
    return TranscriptionResult::decodeNewest(object.value("value"), limit);
}

// The record's file holds exactly `file`, written past the store.
bool storeAsIs(const platform::UserDefaults& store, const QByteArray& file)
{
    QFile stored(store.pathFor(kKey));
    return stored.open(QIODevice::WriteOnly) && stored.write(file) == file.size();
}

// Bytes this thread has read through system calls so far.
qint64 bytesReadByThisThread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

QStringList lastDigitsOfIds(const QList<TranscriptionResult>& entries)
{
    QStringList ids;
    for (const TranscriptionResult& result : entries)
        ids.append(result.id.toString(QUuid::WithoutBraces).right(1));
    return ids;
}

} // namespace

class TestHistoryReaders : public QObject
{
    Q_OBJECT
private slots:
    void loaderGivesWhatTheParserReads_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("limit");
        // The ids' last digits of the entries given, in stored order; "damaged": none, and the
        // record kept aside.
        QTest::addColumn<QStringList>("expected");
        const QStringList damaged { "damaged" };

        // Found by the fuzzer: a bit flip of 0.9 into .9 inside an unknown member.
        const QByteArray fuzzed
            = "{\"type\":\"data\",\"value\":[{\"\":\"\",\"\":3,\"duration\":2,\"id\":\"6F1C2A34-"
              "0000-4000-8000-000000000002\",\"\":\"\",\"modelUsed\":\"base\",\"processingTime\":"
              "0,\"text\":\"\",\"timestamp\":7,\"\":[{\"\":3,\"\":.9,\"\":5,\"\":3,\"\":\"\"}]},{"
              "\"duration\":5,\"id\":\"6F1C2A34-0000-4000-8000-000000000001\",\"modelUsed\":"
              "\"base\",\"processingTime\":4,\"text\":\"\",\"timestamp\":5}]}";
        QTest::newRow("the fuzzer's record, .9 in an unknown member")
            << fuzzed << 100 << QStringList { "2", "1" };
        QTest::newRow("1.") << record({ entry(1, "5", ",\"confidence\":1."), entry(2, "3") }) << 1
                            << QStringList { "1" };
        QTest::newRow(".5") << record({ entry(1, "5", ",\"confidence\":.5"), entry(2, "3") }) << 1
                            << QStringList { "1" };
        QTest::newRow("7.e8 as the newest timestamp")
            << record({ entry(1, "5"), entry(2, "7.e8") }) << 1 << QStringList { "2" };
        QTest::newRow("a byte-order mark before the record")
            << "\xEF\xBB\xBF" + record({ entry(1, "5"), entry(2, "3") }) << 1
            << QStringList { "1" };
        // The parser refuses a number beyond a double's range, and one that underflows to zero,
        // also in an entry too old to be kept.
        QTest::newRow("1e400 in a dropped entry")
            << record({ entry(1, "5"), entry(2, "3", ",\"x\":1e400") }) << 1 << damaged;
        QTest::newRow("1e-400 in a dropped entry")
            << record({ entry(1, "5"), entry(2, "3", ",\"x\":[-1e-400]") }) << 1 << damaged;
        QTest::newRow("1e400 beside the record")
            << "{\"x\":1e400,\"type\":\"data\",\"value\":[" + entry(1, "5") + "]}" << 1 << damaged;
        QTest::newRow("1e-320, which the parser takes")
            << record({ entry(1, "1e-320"), entry(2, "3") }) << 1 << QStringList { "2" };
        QTest::newRow("a repeated timestamp: the last one counts")
            << record({ entry(1, "5"), entry(2, "3"), entry(3, "1", ",\"timestamp\":9") }) << 2
            << QStringList { "1", "3" };
        QTest::newRow("a repeated timestamp, escaped: the last one counts")
            << record({ entry(1, "5"), entry(2, "3"), entry(3, "9", ",\"time\\u0073tamp\":1") })
            << 2 << QStringList { "1", "2" };
        QTest::newRow("a repeated list: the last one counts") << "{\"type\":\"data\",\"value\":["
                + entry(1, "5") + "],\"value\":[" + entry(2, "3")
                + "]}" << 10 << QStringList { "2" };
        // The store reads such a file as bytes kept in base64, not as the list beside them.
        QTest::newRow("base64 beside the list") << "{\"type\":\"data\",\"value\":[" + entry(1, "5")
                + "],\"base64\":\"AAAA\"}" << 10 << damaged;
        // The parser reads a byte-order mark at the start of a string away, but keeps it in a
        // name: no list is found under such a name, and such a kind is data.
        QTest::newRow("a byte-order mark before the list's name")
            << "{\"type\":\"data\",\"\xEF\xBB\xBFvalue\":[" + entry(1, "5") + "]}" << 10 << damaged;
        QTest::newRow("a byte-order mark before the kind") << "{\"type\":\"\xEF\xBB\xBF"
                                                              "data\",\"value\":["
                + entry(1, "5") + "]}" << 10 << QStringList { "1" };
        QTest::newRow("no list at all") << QByteArray("{\"type\":\"data\"}") << 10 << damaged;
    }
    void loaderGivesWhatTheParserReads()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        QVERIFY(storeAsIs(store, file));

        const HistoryLoader::Result result = *HistoryLoader::load(store, kKey, limit, nullptr);
        QCOMPARE(result.entries, parsed(file, limit));
        const QStringList corrupt = QDir(dir.path()).entryList({ kKey + ".corrupt-*" });
        if (expected == QStringList { "damaged" }) {
            QVERIFY(!result.entries);
            QCOMPARE(corrupt.size(), 1);
        } else {
            QVERIFY(result.entries);
            QCOMPARE(lastDigitsOfIds(*result.entries), expected);
            QVERIFY(corrupt.isEmpty());
        }
    }

    // A quit drops a read still running. The read, the walks and the decoding each stop on it,
    // so the quit does not wait for a long record to be read and walked to its end; what is
    // stored stays as it is, and an unfinished read is never taken for damaged or empty.
    void aDroppedReadStopsBeforeItsEnd()
    {
        QByteArrayList entries;
        for (int i = 0; i < 60000; ++i)
            entries.append(entry(i % 10, QByteArray::number(i)));
        const QByteArray file = record(entries);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        QVERIFY(storeAsIs(store, file));

        const std::atomic<bool> dropped = true;
        const qint64 before = bytesReadByThisThread();
        QByteArray bytes;
        QVERIFY(!HistoryLoader::load(store, kKey, 100, &bytes, &dropped));
        QVERIFY2(bytesReadByThisThread() - before < file.size() / 4,
            qPrintable(QString::number(bytesReadByThisThread() - before)));
        QVERIFY(bytes.isEmpty());
        QVERIFY(!store.storedFile(kKey, &dropped));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { kKey + ".json" });

        // The walk alone, over text already read.
        namespace spans = platform::jsonspans;
        QVERIFY(spans::wholeValue(file));
        QVERIFY(!spans::wholeValue(file, &dropped));
        QVERIFY(!spans::forEachMember(
            file, *spans::wholeValue(file), [](const QString&, spans::Span) { return true; },
            &dropped));
        const std::atomic<bool> kept = false;
        QCOMPARE(HistoryLoader::load(store, kKey, 100, nullptr, &kept)->stored, 60000);
    }
};

QTEST_GUILESS_MAIN(TestHistoryReaders)
#include "tst_historyreaders.moc"
