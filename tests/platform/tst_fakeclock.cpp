#include <chrono>
#include <memory>
#include <vector>

#include <QTest>

#include "support/FakeClock.h"

using namespace std::chrono_literals;

// The test clock itself: ticks run code that deletes and creates tickers, as a request's
// time-out does when it ends the request that owns its ticker.
class TestFakeClock : public QObject
{
    Q_OBJECT
private slots:
    void ticksThatDeleteAndCreateTickers()
    {
        FakeClock clock;
        std::unique_ptr<platform::Ticker> first = clock.createTicker();
        std::unique_ptr<platform::Ticker> second = clock.createTicker();
        std::unique_ptr<platform::Ticker> third = clock.createTicker();
        std::unique_ptr<platform::Ticker> fresh;
        std::vector<QString> fired;
        connect(first.get(), &platform::Ticker::tick, this, [&] {
            fired.push_back(QStringLiteral("first"));
            // Itself and another one due at the same time; a new one likely takes the freed
            // memory of one of them.
            first.reset();
            second.reset();
            fresh = clock.createTicker();
            connect(fresh.get(), &platform::Ticker::tick, this,
                [&] { fired.push_back(QStringLiteral("fresh")); });
            fresh->start(5ms);
        });
        connect(second.get(), &platform::Ticker::tick, this,
            [&] { fired.push_back(QStringLiteral("second")); });
        connect(third.get(), &platform::Ticker::tick, this, [&] {
            fired.push_back(QStringLiteral("third"));
            third.reset();
        });
        first->start(10ms);
        second->start(10ms);
        third->start(12ms);

        clock.advance(16ms);

        const std::vector<QString> expected { QStringLiteral("first"), QStringLiteral("third"),
            QStringLiteral("fresh") };
        QCOMPARE(fired, expected);
        QVERIFY(fresh->isActive());
    }
};

QTEST_GUILESS_MAIN(TestFakeClock)
#include "tst_fakeclock.moc"
