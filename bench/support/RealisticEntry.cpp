/*
 * Builds one synthetic history entry: 85 words from a fixed vocabulary, each with a start, an end
 * and a confidence, then the joined text, an edited copy and fixed metadata. Only the word choices
 * and timings come from `random`.
 */
#include "RealisticEntry.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>
#include <QUuid>

TranscriptionResult realisticEntry(QRandomGenerator& random, int index)
{
    static const QStringList words { "the", "meeting", "moved", "to", "friday", "afternoon",
        "please", "send", "quarterly", "report", "whole", "team", "before", "review", "budget",
        "numbers", "and", "we", "should", "check", "next", "steps", "with", "everyone" };
    TranscriptionResult result;
    // The id comes from QUuid, not `random`, so the same seed repeats the text and timings but
    // never the id.
    result.id = QUuid::createUuid();
    QStringList text;
    QList<WordTimestamp> timings;
    double at = 0;
    for (int i = 0; i < 85; ++i) {
        const QString word = words[random.bounded(qsizetype(words.size()))];
        text << word;
        // bounded(30) gives 0 to 29, so each word lasts 0.15 to 0.44 s; the confidence spans 0.5
        // to 0.99 the same way.
        const double length = 0.15 + random.bounded(30) / 100.0;
        timings.append({ word, at, at + length, 0.5 + random.bounded(50) / 100.0 });
        at += length + 0.05;
    }
    result.text = text.join(u' ');
    result.improvedText = result.text + u'.';
    result.timestamp = 800000000.0 + index * 60;
    // Includes the 0.05 s gap after the last word.
    result.duration = at;
    result.processingTime = 0.7;
    result.modelUsed = WhisperModelVariant::base;
    result.language = QStringLiteral("en");
    result.confidence = 0.8;
    result.wordTimestamps = timings;
    result.audioFileURL
        = QUrl::fromLocalFile(QStringLiteral("/home/user/.local/share/Quillmar/Recordings/"
                                             "recording_%1.wav")
                                  .arg(index));
    return result;
}
