#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The test environment's microphone: a PulseAudio pipe source fed through a FIFO.
namespace testmic {

// Runs a program to its end; its output, or "failed: " and its error output.
QString run(const QString& program, const QStringList& arguments);
// A sentence spoken by espeak-ng as 16 kHz mono float samples; empty on failure.
QList<float> speech(const QString& folder, const QString& sentence);
// Writes the samples into $QUILLMAR_TEST_MIC_FIFO from another thread, as a microphone would.
void speakInto(const QList<float>& samples);

} // namespace testmic
