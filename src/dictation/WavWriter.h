#pragma once

#include <optional>

#include <QList>
#include <QString>

// Writes recordings: RIFF WAVE, 32-bit IEEE float, 16 kHz, one channel, the samples unscaled.
class WavWriter
{
public:
    static constexpr int kSampleRate = 16000;

    // Writes `<folder>/<baseName>.wav`, or `<baseName>-2.wav`, `-3`, ... when a file of that
    // name exists: an existing file is never replaced. Returns the path, or nothing with the
    // reason in `error`; a failed write leaves no file behind. Files are created 0600.
    static std::optional<QString> writeNew(const QString& folder, const QString& baseName,
        const QList<float>& samples, QString* error);
};
