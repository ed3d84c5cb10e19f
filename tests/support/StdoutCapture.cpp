#include "support/StdoutCapture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <QByteArray>
#include <QStringList>

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    char path[] = "/tmp/quillmar-stdout-XXXXXX";
    m_fileFd = ::mkstemp(path);
    if (m_fileFd < 0) return;
    ::unlink(path);
    m_savedFd = ::dup(STDOUT_FILENO);
    ::dup2(m_fileFd, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    if (m_fileFd < 0) return;
    std::fflush(stdout);
    ::dup2(m_savedFd, STDOUT_FILENO);
    ::close(m_savedFd);
    const QByteArray captured = text().toUtf8();
    [[maybe_unused]] const ssize_t written
        = ::write(STDOUT_FILENO, captured.constData(), size_t(captured.size()));
    ::close(m_fileFd);
}

QString StdoutCapture::text() const
{
    if (m_fileFd < 0) return {};
    std::fflush(stdout);
    QByteArray bytes;
    char buffer[4096];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(m_fileFd, buffer, sizeof buffer, offset);
        if (n <= 0) break;
        bytes.append(buffer, n);
        offset += n;
    }
    return QString::fromUtf8(bytes);
}

QStringList StdoutCapture::lines() const
{
    return text().split(u'\n', Qt::SkipEmptyParts);
}
