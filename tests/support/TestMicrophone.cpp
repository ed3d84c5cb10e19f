#include "support/TestMicrophone.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testmic {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QList<float> speech(const QString& folder, const QString& sentence)
{
    const QString wav = folder + QStringLiteral("/speech.wav");
    const QString raw = folder + QStringLiteral("/speech.f32");
    run(QStringLiteral("espeak-ng"), { "-w", wav, sentence });
    run(QStringLiteral("sox"), { wav, "-t", "f32", "-r", "16000", "-c", "1", raw });
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    QList<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 4);
    return samples;
}

std::shared_future<void> speakInto(const QList<float>& samples)
{
    const QByteArray fifo = qgetenv("QUILLMAR_TEST_MIC_FIFO");
    auto written = std::make_shared<std::promise<void>>();
    std::shared_future<void> done = written->get_future().share();
    std::thread([fifo, samples, written] {
        struct Done
        {
            std::promise<void>& promise;
            ~Done() { promise.set_value(); }
        } done { *written };
        const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        const char* data = reinterpret_cast<const char*>(samples.constData());
        size_t left = size_t(samples.size()) * 4;
        while (left > 0) {
            const ssize_t written = ::write(fd, data, left);
            if (written <= 0) break;
            data += written;
            left -= size_t(written);
        }
        ::close(fd);
    }).detach();
    return done;
}

bool takeUnheard(qsizetype samples, int guardMs)
{
    // Read here rather than through the server: a reader that records for a fixed time took
    // only part of it on a busy machine, and the rest began the next test's recording.
    const int fd
        = ::open(qgetenv("QUILLMAR_TEST_MIC_FIFO").constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    QElapsedTimer clock;
    clock.start();
    qint64 left = qint64(samples) * 4;
    char buffer[16384];
    while (left > 0 && clock.elapsed() < guardMs) {
        pollfd waiting { fd, POLLIN, 0 };
        ::poll(&waiting, 1, 100);
        const ssize_t got = ::read(fd, buffer, size_t(std::min<qint64>(left, sizeof buffer)));
        if (got > 0) left -= got;
    }
    ::close(fd);
    return left == 0;
}

qint64 waitingBytes()
{
    const int fd
        = ::open(qgetenv("QUILLMAR_TEST_MIC_FIFO").constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    int bytes = 0;
    const bool asked = ::ioctl(fd, FIONREAD, &bytes) == 0;
    ::close(fd);
    return asked ? bytes : -1;
}

} // namespace testmic
