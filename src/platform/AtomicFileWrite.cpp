#include "platform/AtomicFileWrite.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <QSaveFile>

namespace platform {

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes,
    std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    // Unbuffered, and every step checked before commit(): Qt 6.4's commit() renames the
    // temporary into place even when flushing its buffer failed, which would replace the
    // file with an empty one on a full disk.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    if (permissions) file.setPermissions(*permissions);
    auto failure = writeAll(file, bytes);
    if (!failure && (!file.flush() || file.error() != QFileDevice::NoError))
        failure = file.errorString();
    if (failure) {
        file.cancelWriting(); // the temporary goes with `file`; the old file stays
        return failure;
    }
    // Qt 6.4's commit() ignores a failing sync: a write the disk could not keep would count as
    // done.
    if (::fsync(int(file.handle())) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

std::optional<QString> writeAll(QFileDevice& file, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        // A short write is followed by one that names the error (ENOSPC).
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) break;
        written += n;
    }
    if (written == bytes.size() && file.error() == QFileDevice::NoError) return std::nullopt;
    return file.error() != QFileDevice::NoError
        ? file.errorString()
        : QStringLiteral("the file was written only in part");
}

} // namespace platform
