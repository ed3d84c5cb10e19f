#pragma once

#include <atomic>
#include <optional>

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace platform {

// Replaces the file at `path` with `bytes` as one step: the bytes go to a temporary next to
// it, every write and the sync to disk are checked, and only then is the temporary renamed
// over the file. On any failure the file stays as it was, the temporary is removed and the
// reason comes back in words; nothing means the new contents are on disk.
// `permissions`, when given, apply to the new file (a record of the user's own: 0600).
// `abandon`, when given and set meanwhile, ends a long write early as a failure: the file stays
// as it was and the temporary goes.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes,
    std::optional<QFileDevice::Permissions> permissions = std::nullopt,
    const std::atomic<bool>* abandon = nullptr);

// Writes all of `bytes` to an open file; nothing on success, else the reason in words. A short
// write sets no error of its own (Qt reads it as "Unknown error"): the rest is written again,
// and that write names the cause ("No space left on device").
std::optional<QString> writeAll(
    QFileDevice& file, const QByteArray& bytes, const std::atomic<bool>* abandon = nullptr);

} // namespace platform
