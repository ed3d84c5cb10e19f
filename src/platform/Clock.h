#pragma once

#include <chrono>
#include <memory>

#include <QDateTime>
#include <QObject>

#include <QCoroTask>

namespace platform {

// A repeating timer that a Clock creates, so that tests can step it without waiting.
class Ticker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void tick();
};

// Everything that reads "now" or waits goes through a Clock, so tests run the
// timed returns and day gates without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds from a fixed, never-going-back origin.
    virtual qint64 monotonicMs() const = 0;
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;
    virtual std::unique_ptr<Ticker> createTicker(QObject* parent = nullptr) = 0;

    static Clock& system();
};

} // namespace platform
