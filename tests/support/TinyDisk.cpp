#include "support/TinyDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

namespace {

QString fillerPath(const QString& folder)
{
    return folder + QStringLiteral("/.filler");
}

} // namespace

TinyDisk::TinyDisk(qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            options.constData())
        != 0) {
        m_error = QStringLiteral("mounting a tmpfs failed: %1 (the test needs root)")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

TinyDisk::~TinyDisk()
{
    if (m_mounted) ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool TinyDisk::setReadOnly(bool readOnly)
{
    if (!m_mounted) return false;
    unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV;
    if (readOnly) flags |= MS_RDONLY;
    return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", flags, nullptr)
        == 0;
}

qint64 TinyDisk::freeBytes() const
{
    struct statvfs info
    {
    };
    if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &info) != 0) return 0;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

void TinyDisk::fill(qint64 spare)
{
    const int fd = ::open(QFile::encodeName(fillerPath(m_dir.path())).constData(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const QByteArray page(4096, 'f');
    while (freeBytes() > spare) {
        const qint64 chunk = std::min<qint64>(page.size(), freeBytes() - spare);
        if (::write(fd, page.constData(), size_t(chunk)) <= 0) break;
    }
    ::close(fd);
}

void TinyDisk::release()
{
    QFile::remove(fillerPath(m_dir.path()));
}
