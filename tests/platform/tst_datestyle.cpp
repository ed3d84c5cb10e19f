/*
 * Checks platform::formatDate, which joins a date style and a time style into one string worded
 * for a given locale. Each row of styles_data names a locale, both styles and the exact text
 * expected. styles formats the same fixed UTC instant for every row, so the rows differ only by
 * locale and style.
 */
#include <QTest>
#include <QTimeZone>

#include "platform/DateStyle.h"

using platform::DateStyle;
using platform::TimeStyle;
Q_DECLARE_METATYPE(DateStyle)
Q_DECLARE_METATYPE(TimeStyle)

// The medium date is the locale's long date without its weekday, month abbreviated; the
// medium time is the long time without its zone.
class TestDateStyle : public QObject
{
    Q_OBJECT
private slots:
    // Pins the process zone to UTC, so the fixed instant reads 14:07:09 whether or not the
    // formatting converts it to local time.
    void initTestCase() { qputenv("TZ", "UTC"); }

    void styles_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<DateStyle>("date");
        QTest::addColumn<TimeStyle>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_US medium + short")
            << "en_US" << DateStyle::medium << TimeStyle::shortStyle << "Mar 5, 2025, 2:07 PM";
        QTest::newRow("en_US medium + medium")
            << "en_US" << DateStyle::medium << TimeStyle::medium << "Mar 5, 2025, 2:07:09 PM";
        QTest::newRow("en_GB") << "en_GB" << DateStyle::medium << TimeStyle::shortStyle
                               << "5 Mar 2025, 14:07";
        QTest::newRow("de_DE") << "de_DE" << DateStyle::medium << TimeStyle::medium
                               << "5. März 2025, 14:07:09";
        QTest::newRow("fr_FR") << "fr_FR" << DateStyle::medium << TimeStyle::shortStyle
                               << "5 mars 2025, 14:07";
        // With no date style, only the time is formatted and no joining comma appears.
        QTest::newRow("time only")
            << "en_US" << DateStyle::none << TimeStyle::shortStyle << "2:07 PM";
    }
    void styles()
    {
        QFETCH(QString, locale);
        QFETCH(DateStyle, date);
        QFETCH(TimeStyle, time);
        QFETCH(QString, expected);
        // 14:07:09 gives 2:07 PM in en_US and 14:07 in the 24-hour locales; the medium time rows
        // keep the seconds.
        const QDateTime when(QDate(2025, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
        QCOMPARE(platform::formatDate(when, date, time, QLocale(locale)), expected);
    }
};

QTEST_GUILESS_MAIN(TestDateStyle)
#include "tst_datestyle.moc"
