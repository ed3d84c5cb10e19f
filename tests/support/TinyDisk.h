#pragma once

#include <QString>
#include <QTemporaryDir>

// A tmpfs of a few pages mounted on a temporary folder: a disk that really fills up. Mounting
// needs root, which the test environment has; a test fails when it cannot mount.
class TinyDisk
{
public:
    explicit TinyDisk(qint64 bytes = 256 * 1024);
    ~TinyDisk();
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    // Why mounting failed.
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }

    qint64 freeBytes() const;
    // Writes a filler file until at most `spare` bytes are left.
    void fill(qint64 spare = 0);
    // Removes the filler: the disk has room again.
    void release();
    // Remounts the disk read-only (or writable again): nothing on it can change, not even for
    // root. False when the remount fails.
    bool setReadOnly(bool readOnly);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};
