#pragma once

#include <QString>

class QIODevice;

namespace platform {

// The ggml model files of whisper.cpp: which file a model name uses, and whether a file is
// whole and sound enough to hand to whisper.cpp's loader.
class WhisperModelFile
{
public:
    // "ggml-<name>-q8_0.bin"; large-v3 has no q8_0 build and uses q5_0.
    static QString fileNameFor(const QString& modelName);

    // Walks the header, vocabulary and tensor table without reading the weights. whisper.cpp's
    // own loader trusts the file: a cut inside the last tensor or right after the vocabulary
    // loads "successfully" with garbage or empty weights, and absurd sizes can crash it.
    // Returns an empty string for a sound file, otherwise what is wrong.
    static QString check(const QString& path);
    // The same walk over an open device.
    static QString check(QIODevice& device);
};

} // namespace platform
