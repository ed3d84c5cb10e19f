/*
 * Captures test output for its own lifetime: system log lines go to a mutex-guarded list that the
 * observer shares, and stdout, with stderr when asked, go to unlinked temporary files readable at
 * any time. Destruction detaches the observer, restores the streams and replays what was captured
 * onto them.
 */
#include "support/LogCapture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <QByteArray>

LogCapture::LogCapture(Streams streams)
{
    platform::setSystemLogObserver(
        [system = m_system](const QString& line, platform::LogLevel level) {
            QMutexLocker lock(&system->mutex);
            system->lines.append({ line, level });
            // The hook runs with the mutex held.
            if (system->hook) system->hook(line, level);
        });
    m_out = redirect(STDOUT_FILENO);
    if (streams == Streams::outAndErrors) m_errors = redirect(STDERR_FILENO);
}

LogCapture::~LogCapture()
{
    platform::setSystemLogObserver({});
    restore(m_errors);
    restore(m_out);
}

LogCapture::Redirect LogCapture::redirect(int stream)
{
    // Buffered stdio output is flushed first so it reaches the real stream, not the capture.
    std::fflush(stream == STDOUT_FILENO ? stdout : stderr);
    Redirect to;
    char path[] = "/tmp/quillmar-log-XXXXXX";
    to.file = ::mkstemp(path);
    if (to.file < 0) return to;
    ::unlink(path);
    to.stream = stream;
    to.real = ::dup(stream);
    ::dup2(to.file, stream);
    return to;
}

void LogCapture::restore(Redirect& redirect)
{
    if (redirect.file < 0) return;
    // Read before the real stream is put back, then written to it so the captured output still
    // appears.
    const QByteArray captured = read(redirect);
    ::dup2(redirect.real, redirect.stream);
    ::close(redirect.real);
    ::close(redirect.file);
    redirect.file = -1;
    std::FILE* stream = redirect.stream == STDOUT_FILENO ? stdout : stderr;
    std::fwrite(captured.constData(), 1, size_t(captured.size()), stream);
    std::fflush(stream);
}

QByteArray LogCapture::read(const Redirect& redirect)
{
    if (redirect.file < 0) return {};
    std::fflush(redirect.stream == STDOUT_FILENO ? stdout : stderr);
    QByteArray bytes;
    char chunk[4096];
    // pread reads from offset 0 without moving the descriptor's position, so writes keep appending
    // after a read.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(redirect.file, chunk, sizeof chunk, at);
        if (n <= 0) break;
        bytes.append(chunk, n);
        at += n;
    }
    return bytes;
}

QString LogCapture::text() const
{
    return QString::fromUtf8(read(m_out));
}

QStringList LogCapture::lines() const
{
    return text().split(u'\n', Qt::SkipEmptyParts);
}

QString LogCapture::errorText() const
{
    return QString::fromUtf8(read(m_errors));
}

QStringList LogCapture::systemLines() const
{
    QMutexLocker lock(&m_system->mutex);
    QStringList lines;
    for (const auto& [line, level] : m_system->lines)
        lines.append(line);
    return lines;
}

QStringList LogCapture::systemLines(platform::LogLevel level) const
{
    QMutexLocker lock(&m_system->mutex);
    QStringList lines;
    for (const auto& [line, at] : m_system->lines)
        if (at == level) lines.append(line);
    return lines;
}

void LogCapture::onSystemLine(std::function<void(const QString&, platform::LogLevel)> hook)
{
    QMutexLocker lock(&m_system->mutex);
    m_system->hook = std::move(hook);
}
