#pragma once

#include <chrono>

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>

// A looping animation clock that asks for a frame only as often as a slow pulse shows a
// change. Qt's animations step every 16 ms; a 1 s pulse of a few pixels or a fade looks the
// same at 25 frames a second, and each frame is a repaint on the main thread.
class SteppedLoop : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFrame { 40 };

    explicit SteppedLoop(std::chrono::milliseconds period, QObject* parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // Where the loop is, from 0 to 1; 0 while stopped.
    double progress() const;

signals:
    void frame();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    std::chrono::milliseconds m_period;
    QBasicTimer m_timer;
    QElapsedTimer m_clock;
};
