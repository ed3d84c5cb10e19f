#include "support/LogCapture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <QByteArray>

#include "platform/Log.h"

LogCapture::LogCapture()
{
    platform::setSystemLogObserver([system = m_system](const QString& line) {
        QMutexLocker lock(&system->mutex);
        system->lines.append(line);
    });
    std::fflush(stdout);
    char path[] = "/tmp/quillmar-log-XXXXXX";
    m_file = ::mkstemp(path);
    if (m_file < 0) return;
    ::unlink(path);
    m_realOutput = ::dup(STDOUT_FILENO);
    ::dup2(m_file, STDOUT_FILENO);
}

LogCapture::~LogCapture()
{
    platform::setSystemLogObserver({});
    if (m_file < 0) return;
    const QByteArray captured = text().toUtf8();
    ::dup2(m_realOutput, STDOUT_FILENO);
    ::close(m_realOutput);
    ::close(m_file);
    std::fwrite(captured.constData(), 1, size_t(captured.size()), stdout);
    std::fflush(stdout);
}

QString LogCapture::text() const
{
    if (m_file < 0) return {};
    std::fflush(stdout);
    QByteArray bytes;
    char chunk[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(m_file, chunk, sizeof chunk, at);
        if (n <= 0) break;
        bytes.append(chunk, n);
        at += n;
    }
    return QString::fromUtf8(bytes);
}

QStringList LogCapture::lines() const
{
    return text().split(u'\n', Qt::SkipEmptyParts);
}

QStringList LogCapture::systemLines() const
{
    QMutexLocker lock(&m_system->mutex);
    return m_system->lines;
}
