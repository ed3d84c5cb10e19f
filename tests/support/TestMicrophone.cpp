#include "support/TestMicrophone.h"

#include <cstring>
#include <thread>

#include <QFile>
#include <QProcess>

#include <fcntl.h>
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

void speakInto(const QList<float>& samples)
{
    const QByteArray fifo = qgetenv("QUILLMAR_TEST_MIC_FIFO");
    std::thread([fifo, samples] {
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
}

} // namespace testmic
