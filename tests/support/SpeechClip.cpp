#include "support/SpeechClip.h"

#include <QFile>

#include <sndfile.h>

namespace speechclip {

QList<float> readWav(const QString& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) return {};
    QList<float> samples(info.channels == 1 && info.samplerate == 16000 ? info.frames : 0);
    if (!samples.isEmpty()) sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

} // namespace speechclip
