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

// libsndfile's texts read "System error : No space left on device."; the user sees the part
// after the colon.
QString sndfileError(const char* text)
{
    QString error = QString::fromUtf8(text).trimmed();
    const QString system = QStringLiteral("System error : ");
    if (error.startsWith(system)) error = error.mid(system.size());
    while (error.endsWith(u'.'))
        error.chop(1);
    return error;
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
            *error = sndfileError(sf_strerror(nullptr));
            ::unlink(encoded.constData());
            return std::nullopt;
        }
        sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
        const sf_count_t count = samples.size();
        const sf_count_t written = sf_writef_float(file, samples.constData(), count);
        const QString writeError = written == count ? QString() : sndfileError(sf_strerror(file));
        const int closed = sf_close(file);
        if (written != count || closed != 0) {
            *error = !writeError.isEmpty() ? writeError : sndfileError(sf_error_number(closed));
            ::unlink(encoded.constData());
            return std::nullopt;
        }
        return path;
    }
    *error = QStringLiteral("Too many recordings named ") + baseName;
    return std::nullopt;
}
