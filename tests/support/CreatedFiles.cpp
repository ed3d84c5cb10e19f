/*
 * Collects the names of entries created in, or moved into, one folder through a non-blocking
 * inotify descriptor opened at construction. names() drains every queued event into m_names and
 * returns the whole list so far. The destructor closes the descriptor, and the kernel drops its
 * watch with it.
 */
#include "support/CreatedFiles.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>

CreatedFiles::CreatedFiles(const QString& folder)
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // If inotify_init1 failed, no watch is added and m_watch stays -1, so isWatching() reports
    // false.
    if (m_fd >= 0)
        m_watch = ::inotify_add_watch(
            m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
}

CreatedFiles::~CreatedFiles()
{
    if (m_fd >= 0) ::close(m_fd);
}

QStringList CreatedFiles::names()
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        // Once the queue is empty, a non-blocking read returns -1 and ends the loop; a descriptor
        // that never opened gives -1 at once.
        const ssize_t read = m_fd >= 0 ? ::read(m_fd, buffer, sizeof buffer) : -1;
        if (read <= 0) break;
        for (ssize_t at = 0; at < read;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0) m_names.append(QFile::decodeName(event->name));
            // Each record is a header followed by `len` bytes of padded name, so the next record
            // starts that far on.
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    return m_names;
}
