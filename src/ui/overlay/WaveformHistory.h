#pragma once

#include <QList>

// The overlay's rolling window of bar levels, oldest first, always the same length.
class WaveformHistory
{
public:
    static constexpr int barCount = 60;

    WaveformHistory()
        : m_levels(barCount, 0.0)
    { }

    // 0 at or below -50 dB, 1 from -5 dB up, linear in between (single precision).
    static float levelFromDecibels(float decibels);
    // Drops the oldest level and appends the one for `decibels`; levels up to 0.05 count as 0.
    void push(float decibels);
    const QList<double>& levels() const { return m_levels; }

private:
    QList<double> m_levels;
};

QString formatDuration(double seconds);
