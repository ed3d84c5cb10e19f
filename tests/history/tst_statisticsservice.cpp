/*
 * Tests a statistics service that keeps dictation totals, per-day buckets and a day streak in one
 * JSON record under a single key of a user-defaults store, with a fake clock so days can be
 * stepped. Each test makes a store in a temporary folder, may seed a record with storeRecord,
 * creates the service, feeds it record() calls of text and seconds, and checks the getters, the
 * per-period stats and the JSON read back with stored(). The time zone is pinned before any date
 * is formed, so the local day keys come out the same on every machine. Word counting and the
 * time-saved text are checked as free functions.
 */
#include <ctime>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/StoreWrites.h"
#include "history/StatisticsService.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"

using namespace std::chrono_literals;

class TestStatisticsService : public QObject
{
    Q_OBJECT
private:
    // Monday 2026-03-09, 10:00 local time (Europe/Berlin).
    static QDateTime monday() { return QDateTime(QDate(2026, 3, 9), QTime(10, 0)); }
    // Dereferences the stored value without a check, so call it only once a record exists;
    // creating a service writes one.
    static QJsonObject stored(platform::UserDefaults& store)
    {
        return QJsonDocument::fromJson(*store.data(StatisticsService::statsKey)).object();
    }
    // Seeds a record under the key the service reads; every test that uses it does so before
    // creating the service.
    static void storeRecord(platform::UserDefaults& store, const QJsonObject& record)
    {
        store.setData(
            StatisticsService::statsKey, QJsonDocument(record).toJson(QJsonDocument::Compact));
    }
    // One per-day entry with the three keys the service writes per day, used both to seed
    // dailyStats and to compare what was written.
    static QJsonObject bucket(qint64 words, double seconds, qint64 count)
    {
        return { { "words", words }, { "dictationSeconds", seconds }, { "transcriptions", count } };
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        // Setting TZ alone does not reach the C time functions already set up; tzset() rereads it
        // so local dates are Berlin dates.
        tzset();
    }

    void firstDictation()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        FakeClock clock(monday());
        StatisticsService stats(store, clock);
        // Creation writes the empty record.
        QCOMPARE(stored(store),
            (QJsonObject { { "totalWords", 0 }, { "totalDictationSeconds", 0 },
                { "totalTranscriptions", 0 }, { "dailyStats", QJsonObject() },
                { "streakDays", 0 } }));
        QCOMPARE(stats.stats(StatsPeriod::week).wordsPerMinute, 0.0);
        QSignalSpy words(&stats, &StatisticsService::totalDictatedWordsChanged);
        // Five words split by spaces, a tab and a newline in 2.5 s: 5 / (2.5 / 60) gives the 120
        // words per minute checked below, and 5 / 40 the saved minutes.
        stats.record("  one two\tthree  four five\n", 2.5);
        // One record emits the words signal exactly once.
        QCOMPARE(words.count(), 1);
        QCOMPARE(stats.totalDictatedWords(), 5);
        QCOMPARE(stats.totalDictationTime(), 2.5);
        QCOMPARE(stats.totalTranscriptions(), 1);
        QCOMPARE(stats.streakDays(), 1);
        QCOMPARE(stats.todayDictatedWords(), 5);
        QCOMPARE(stats.todaySavedMinutes(), 5 / 40.0);
        QCOMPARE(stats.averageWPM(), 120.0);
        const QJsonObject record = stored(store);
        QCOMPARE(record.value("lastDictationDate").toString(), QString("2026-03-09"));
        QCOMPARE(record.value("dailyStats").toObject().value("2026-03-09").toObject(),
            bucket(5, 2.5, 1));

        stats.record("", 1.0); // no words, still a transcription
        QCOMPARE(stats.totalTranscriptions(), 2);
        QCOMPARE(stats.totalDictatedWords(), 5);
        QCOMPARE(stats.streakDays(), 1);
        // The today period counts both transcriptions, the empty one included.
        QCOMPARE(stats.stats(StatsPeriod::today).transcriptions, 2);
    }

    // Each field used to be saved on its own: a kill between two saves left totals that never
    // again agreed with the days. Every record that reaches the disk must be whole.
    void oneDictationIsOneWholeSave()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        FakeClock clock(monday());
        StatisticsService stats(store, clock);
        stats.record("one two", 1.0);
        clock.advance(24h); // the next day: the streak goes on

        // Lets the first record's pending writes land, so the spy below sees only what the second
        // record writes.
        settleWrites(store);
        QList<QJsonObject> writes;
        // Captures the whole record at each change; a record saved field by field would show up as
        // more than one capture.
        connect(&store, &platform::UserDefaults::valueChanged, this,
            [&](const QString&) { writes.append(stored(store)); });
        stats.record("three four five", 2.0);
        settleWrites(store);
        QCOMPARE(writes.size(), 1);
        const QJsonObject record = writes.first();
        // 2 + 3 words and 1.0 + 2.0 seconds: the second save carries both dictations.
        QCOMPARE(record.value("totalWords").toInteger(), 5);
        QCOMPARE(record.value("totalDictationSeconds").toDouble(), 3.0);
        QCOMPARE(record.value("totalTranscriptions").toInteger(), 2);
        QCOMPARE(record.value("dailyStats").toObject().value("2026-03-10").toObject(),
            bucket(3, 2.0, 1));
        QCOMPARE(record.value("streakDays").toInteger(), 2);
        QCOMPARE(record.value("lastDictationDate").toString(), QString("2026-03-10"));
    }

    void countWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("words");
        QTest::newRow("spaces around") << "   two  words   \n" << qint64(2);
        QTest::newRow("blank") << " \t\n " << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        // U+00A0 and U+3000 separate words like an ordinary space.
        QTest::newRow("no-break and ideographic space") << QString("a\u00a0b\u3000c") << qint64(3);
        // U+2028 separates words like a newline.
        QTest::newRow("line separator") << QString("a\u2028b") << qint64(2);
        QTest::newRow("punctuation is part of a word") << "Hello, world!" << qint64(2);
    }
    void countWords()
    {
        QFETCH(QString, text);
        QFETCH(qint64, words);
        QCOMPARE(StatisticsService::countWords(text), words);
    }

    void streakAcrossDays()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        FakeClock clock(monday());
        {
            // Scoped so the service is destroyed and the next one must read the streak back from
            // the store.
            StatisticsService stats(store, clock);
            stats.record("a", 1);
            clock.setNow(monday().addDays(1));
            stats.record("b", 1);
            QCOMPARE(stats.streakDays(), 2);
            stats.record("c", 1); // same day
            QCOMPARE(stats.streakDays(), 2);
        }
        clock.setNow(monday().addDays(2)); // Wednesday: yesterday counts
        {
            // A new service on Wednesday keeps the streak of 2 because the last dictation was the
            // day before.
            StatisticsService stats(store, clock);
            QCOMPARE(stats.streakDays(), 2);
        }
        clock.setNow(monday().addDays(3)); // Thursday, nothing on Wednesday
        // On Thursday the last dictation is two days back, so the streak reads 0 at creation and a
        // record starts it again at 1.
        StatisticsService stats(store, clock);
        QCOMPARE(stats.streakDays(), 0);
        stats.record("d", 1);
        QCOMPARE(stats.streakDays(), 1);
    }

    void streakWithOddStoredDays_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<qint64>("atCreation");
        QTest::addColumn<qint64>("afterRecord");
        // The stored day is Sunday, the day before the clock's Monday: the streak of 4 stands and
        // a record makes it 5.
        QTest::newRow("yesterday") << "2026-03-08" << qint64(4) << qint64(5);
        // A stored day after today leaves the streak at 4, and a record today does not raise it.
        QTest::newRow("tomorrow") << "2026-03-10" << qint64(4) << qint64(4);
        // A date not in year-month-day form reads as no streak, and a record leaves it at 0.
        QTest::newRow("unparsable") << "09/03/2026" << qint64(0) << qint64(0);
        QTest::newRow("two days ago") << "2026-03-07" << qint64(0) << qint64(1);
    }
    void streakWithOddStoredDays()
    {
        QFETCH(QString, last);
        QFETCH(qint64, atCreation);
        QFETCH(qint64, afterRecord);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        storeRecord(store,
            { { "totalWords", 10 }, { "totalDictationSeconds", 5.0 }, { "totalTranscriptions", 4 },
                { "dailyStats", QJsonObject() }, { "streakDays", 4 },
                { "lastDictationDate", last } });
        FakeClock clock(monday());
        StatisticsService stats(store, clock);
        QCOMPARE(stats.streakDays(), atCreation);
        stats.record("x", 1);
        QCOMPARE(stats.streakDays(), afterRecord);
        // Whatever the stored day was, a record rewrites it to the clock's day.
        QCOMPARE(stored(store).value("lastDictationDate").toString(), QString("2026-03-09"));
    }

    void periods()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        QJsonObject days;
        days.insert("2026-03-09", bucket(400, 180, 2)); // today
        days.insert("2026-03-03", bucket(10, 6, 1)); // 6 days ago: week and month
        days.insert("2026-03-01", bucket(20, 12, 1)); // 8 days ago: month only
        days.insert("2026-02-07", bucket(1000, 60, 1)); // 30 days ago: neither
        // The totals are taken as stored, not summed from the buckets.
        storeRecord(store,
            { { "totalWords", 5000 }, { "totalDictationSeconds", 3000.0 },
                { "totalTranscriptions", 50 }, { "dailyStats", days }, { "streakDays", 1 },
                { "lastDictationDate", "2026-03-09" } });
        FakeClock clock(monday());
        StatisticsService stats(store, clock);
        // Today's bucket: 400 words / 40 gives 10 saved minutes, and 400 words in 180 s (3 min)
        // gives 133.33 words per minute.
        const PeriodStats today = stats.stats(StatsPeriod::today);
        QCOMPARE(today.words, 400);
        QCOMPARE(today.savedMinutes, 10.0);
        QVERIFY(qAbs(today.wordsPerMinute - 133.333333) < 1e-5);
        // The week holds today and six days ago (400 + 10); the month also holds eight days ago
        // (430 words, 2 + 1 + 1 transcriptions).
        QCOMPARE(stats.stats(StatsPeriod::week).words, 410);
        QCOMPARE(stats.stats(StatsPeriod::month).words, 430);
        QCOMPARE(stats.stats(StatsPeriod::month).transcriptions, 4);
        QCOMPARE(stats.stats(StatsPeriod::allTime).words, 5000);
        // All time uses the stored totals: 5000 words in 3000 s (50 min) is 100 words per minute.
        QCOMPARE(stats.stats(StatsPeriod::allTime).wordsPerMinute, 100.0);
        // rawValue gives a period's display label.
        QCOMPARE(rawValue(StatsPeriod::week), QString("This Week"));
    }

    // An unreadable record is replaced by the empty one at creation; a copy is kept aside.
    void unreadableRecord_data()
    {
        QTest::addColumn<QJsonObject>("record");
        // The record has no dailyStats member.
        QTest::newRow("no dailyStats") << QJsonObject { { "totalWords", 1 },
            { "totalDictationSeconds", 1.0 }, { "totalTranscriptions", 1 }, { "streakDays", 1 } };
        // A word total must be a whole number.
        QTest::newRow("fractional words") << QJsonObject { { "totalWords", 3.5 },
            { "totalDictationSeconds", 1.0 }, { "totalTranscriptions", 1 },
            { "dailyStats", QJsonObject() }, { "streakDays", 1 } };
        // The bucket lacks dictationSeconds and transcriptions.
        QTest::newRow("bad bucket") << QJsonObject { { "totalWords", 1 },
            { "totalDictationSeconds", 1.0 }, { "totalTranscriptions", 1 },
            { "dailyStats", QJsonObject { { "2026-03-01", QJsonObject { { "words", 1 } } } } },
            { "streakDays", 1 } };
    }
    void unreadableRecord()
    {
        QFETCH(QJsonObject, record);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        storeRecord(store, record);
        FakeClock clock(monday());
        StatisticsService stats(store, clock);
        QCOMPARE(stats.totalDictatedWords(), 0);
        QCOMPARE(stored(store).value("totalWords").toInteger(), 0);
        // The copy lies beside the store's files with this name prefix, and exactly one is made.
        const QStringList aside
            = QDir(dir.path()).entryList({ "dictationStatistics.corrupt-*" }, QDir::Files);
        QCOMPARE(aside.size(), 1);
    }

    void nonFiniteDurationIsNotWritten()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        FakeClock clock(monday());
        StatisticsService stats(store, clock);
        stats.record("a b", 2);
        // The infinite duration leaves the stored seconds at the 2.0 of the first record.
        stats.record("c", std::numeric_limits<double>::infinity());
        QCOMPARE(stored(store).value("totalDictationSeconds").toDouble(), 2.0);
    }

    void formatTimeSaved_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<QString>("text");
        // Under a minute the text is in seconds: 0.999 min is 59.94 s and shows as 60 sec.
        QTest::newRow("0") << 0.0 << "0 sec";
        QTest::newRow("0.5") << 0.5 << "30 sec";
        QTest::newRow("0.999") << 0.999 << "60 sec";
        QTest::newRow("1") << 1.0 << "1 min";
        // 2.5 shows as 2, so halves round to the even number.
        QTest::newRow("2.5 to even") << 2.5 << "2 min";
        QTest::newRow("59.4") << 59.4 << "59 min";
        // 59.7 rounds to 60 and still shows in minutes; the hour form starts at an input of 60.
        QTest::newRow("59.7") << 59.7 << "60 min";
        QTest::newRow("60") << 60.0 << "1h 0m";
        // 125.9 min is 2 h 5.9 min and shows 5m, so the minutes of the hour form are cut, not
        // rounded.
        QTest::newRow("125.9") << 125.9 << "2h 5m";
    }
    void formatTimeSaved()
    {
        QFETCH(double, minutes);
        QFETCH(QString, text);
        // The leading :: calls the free function rather than this slot of the same name.
        QCOMPARE(::formatTimeSaved(minutes), text);
    }
};

QTEST_GUILESS_MAIN(TestStatisticsService)
#include "tst_statisticsservice.moc"
