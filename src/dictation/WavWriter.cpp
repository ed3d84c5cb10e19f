#include "dictation/WavWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include <sndfile.h>

namespace {

constexpr int kMaxSuffix = 10000;

QString pathFor(const QString& folder, const QString& baseName, int attempt)
{
    const QString suffix = attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString();
    return folder + u'/' + baseName + suffix + QStringLiteral(".wav");
}

} // namespace

std::optional<QString> WavWriter::writeNew(
    const QString& folder, const QString& baseName, const QList<float>& samples, QString* error)
{
    for (int attempt = 1; attempt <= kMaxSuffix; ++attempt) {
        const QString path = pathFor(folder, baseName, attempt);
        const QByteArray encoded = QFile::encodeName(path);
        // O_EXCL: a name that exists (even as a link) is skipped, never written through.
        // 0600: a recording is the user's voice.
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }

        SF_INFO info {};
        info.samplerate = kSampleRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
        if (!file) {
            // libsndfile has closed `fd` already (SF_TRUE above); by now its number may be
            // another thread's file.
            *error = QString::fromUtf8(sf_strerror(nullptr));
            ::unlink(encoded.constData());
            return std::nullopt;
        }
        sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
        const sf_count_t count = samples.size();
        const sf_count_t written = sf_writef_float(file, samples.constData(), count);
        const QString writeError
            = written == count ? QString() : QString::fromUtf8(sf_strerror(file));
        const int closed = sf_close(file);
        if (written != count || closed != 0) {
            *error
                = !writeError.isEmpty() ? writeError : QString::fromUtf8(sf_error_number(closed));
            ::unlink(encoded.constData());
            return std::nullopt;
        }
        return path;
    }
    *error = QStringLiteral("Too many recordings named ") + baseName;
    return std::nullopt;
}
