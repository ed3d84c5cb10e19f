#pragma once

#include <QList>
#include <QString>

// Recordings the whisper tests transcribe.
namespace speechclip {

// A 16 kHz mono WAV file's samples; empty for another format or a file that cannot be read.
QList<float> readWav(const QString& path);

// What the generated mini model (seed 1) makes of the fixed recording speech-hello.wav, on any
// thread count.
inline const QString kMiniModelText
    = QStringLiteral("joporisuriguve gubaze damikamiheposumihenemimi");

} // namespace speechclip
