#pragma once

#include <future>

#include <QList>
#include <QString>
#include <QStringList>

// The test environment's microphone: a PulseAudio pipe source fed through a FIFO.
namespace testmic {

// Runs a program to its end; its output, or "failed: " and its error output.
QString run(const QString& program, const QStringList& arguments);
// A sentence spoken by espeak-ng as 16 kHz mono float samples; empty on failure.
QList<float> speech(const QString& folder, const QString& sentence);
// Writes the samples into $QUILLMAR_TEST_MIC_FIFO from another thread, as a microphone would;
// ready once the last of them is in the FIFO (or the writing failed).
std::shared_future<void> speakInto(const QList<float>& samples);
// Takes `samples` that nobody recorded out of the FIFO (the pipe source reads only while
// something records), so that the next recording hears only its own speech. Waits for a late
// writer; false if they did not all come within `guardMs` (a hang guard).
bool takeUnheard(qsizetype samples, int guardMs = 30000);
// Bytes waiting in the FIFO that nobody has read; -1 if it cannot be asked.
qint64 waitingBytes();

} // namespace testmic
