#pragma once

#include <optional>

#include <QList>
#include <QString>

namespace platform {

// One recognised word; times in seconds from the start of the audio.
struct RecognizedWord
{
    QString word;
    float start = 0;
    float end = 0;
    float probability = 0;

    friend bool operator==(const RecognizedWord&, const RecognizedWord&) = default;
};

struct RecognitionSegment
{
    QString text;
    float start = 0;
    float end = 0;
    // None when the recogniser was not asked for word timings.
    std::optional<QList<RecognizedWord>> words;
};

// What the recogniser made of one stretch of audio.
struct RecognitionResult
{
    QString text;
    QString language;
    QList<RecognitionSegment> segments;
};

} // namespace platform
