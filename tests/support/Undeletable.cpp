#include "support/Undeletable.h"

#include <sys/mount.h>

#include <QFile>

Undeletable::Undeletable(const QString& path)
    : m_path(QFile::encodeName(path))
{
    QFile cover(m_cover.path() + "/cover");
    if (!cover.open(QIODevice::WriteOnly) || cover.write("cover") != 5) return;
    cover.close();
    m_bound = ::mount(QFile::encodeName(cover.fileName()).constData(), m_path.constData(), nullptr,
                  MS_BIND, nullptr)
        == 0;
}

Undeletable::~Undeletable()
{
    release();
}

void Undeletable::release()
{
    if (m_bound) ::umount2(m_path.constData(), MNT_DETACH);
    m_bound = false;
}
