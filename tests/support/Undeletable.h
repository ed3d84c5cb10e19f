#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A file that cannot be deleted, as with a copy on a mount point: another file bound over it
// (needs root, as the tests run here). Deletable again after release().
class Undeletable
{
public:
    explicit Undeletable(const QString& path);
    ~Undeletable();
    bool isBound() const { return m_bound; }
    void release();

private:
    QByteArray m_path;
    QTemporaryDir m_cover;
    bool m_bound = false;
};
