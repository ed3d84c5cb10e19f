#pragma once

#include <QString>
#include <QStringList>

// The names of the files created in one folder since this object was made, as the kernel
// queued them (inotify): a file that was created and removed again still counts, whenever the
// test looks.
class CreatedFiles
{
public:
    explicit CreatedFiles(const QString& folder);
    ~CreatedFiles();
    CreatedFiles(const CreatedFiles&) = delete;
    CreatedFiles& operator=(const CreatedFiles&) = delete;

    bool isWatching() const { return m_watch >= 0; }
    // Every name created so far.
    QStringList names();

private:
    int m_fd = -1;
    int m_watch = -1;
    QStringList m_names;
};
