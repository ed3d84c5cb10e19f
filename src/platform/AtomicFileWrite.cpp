#include "platform/AtomicFileWrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <QSaveFile>

namespace platform {

namespace {

bool isAbandoned(const std::atomic<bool>* abandon)
{
    return abandon && abandon->load();
}

const QString& abandonedText()
{
    static const QString text = QStringLiteral("the write was dropped at quit");
    return text;
}

} // namespace

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes,
    std::optional<QFileDevice::Permissions> permissions, const std::atomic<bool>* abandon)
{
    QSaveFile file(path);
    // Unbuffered, and every step checked before commit(): Qt 6.4's commit() renames the
    // temporary into place even when flushing its buffer failed, which would replace the
    // file with an empty one on a full disk.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    if (permissions) file.setPermissions(*permissions);
    auto failure = writeAll(file, bytes, abandon);
    if (!failure && (!file.flush() || file.error() != QFileDevice::NoError))
        failure = file.errorString();
    // The sync of a long file can take seconds of a quit.
    if (!failure && isAbandoned(abandon)) failure = abandonedText();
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

std::optional<QString> writeAll(
    QFileDevice& file, const QByteArray& bytes, const std::atomic<bool>* abandon)
{
    // Given `abandon`, a piece at a time with a look at it in between.
    const qint64 piece = abandon ? qint64(8 << 20) : bytes.size();
    qint64 written = 0;
    while (written < bytes.size()) {
        if (isAbandoned(abandon)) return abandonedText();
        // A short write is followed by one that names the error (ENOSPC).
        const qint64 n
            = file.write(bytes.constData() + written, std::min(piece, bytes.size() - written));
        if (n <= 0) break;
        written += n;
    }
    if (written == bytes.size() && file.error() == QFileDevice::NoError) return std::nullopt;
    return file.error() != QFileDevice::NoError
        ? file.errorString()
        : QStringLiteral("the file was written only in part");
}

} // namespace platform
