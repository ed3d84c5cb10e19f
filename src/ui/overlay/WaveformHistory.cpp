/*
 * Maps decibel readings onto bar levels from 0 to 1 for the rolling history, and formats elapsed
 * seconds as minutes and seconds.
 */
#include "ui/overlay/WaveformHistory.h"

#include <algorithm>
#include <cmath>

#include <QString>

float WaveformHistory::levelFromDecibels(float decibels)
{
    // The negated comparison also sends NaN to 0. For example, -27.5 dB gives 22.5 / 45 = 0.5.
    if (!(decibels > -50.0f)) return 0.0f;
    const float level = (decibels + 50.0f) / 45.0f;
    return std::clamp(level, 0.0f, 1.0f);
}

void WaveformHistory::push(float decibels)
{
    const float level = levelFromDecibels(decibels);
    m_levels.removeFirst();
    // The oldest entry is dropped before the new one is appended, so the length stays at barCount.
    m_levels.append(level > 0.05f ? double(level) : 0.0);
}

QString formatDuration(double seconds)
{
    // Truncated toward zero; minutes are not wrapped into hours.
    const double truncated = std::trunc(seconds);
    const long long whole
        = std::isfinite(truncated) ? static_cast<long long>(std::clamp(truncated, -1e15, 1e15)) : 0;
    // For example, 125.9 s truncates to 125 and is shown as 2:05.
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}
