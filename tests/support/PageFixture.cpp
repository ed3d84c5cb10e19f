/*
 * Reads the fixture's store folder once pending writes finish: as the keys of its JSON files, or
 * as every file's bytes.
 */
#include "support/PageFixture.h"

#include <QDir>
#include <QFile>
#include <QUrl>

QStringList PageFixture::storedKeys() const
{
    // The stores write on the store's writer thread.
    store.waitForWrites();
    QStringList keys;
    for (const QString& name : QDir(dir.path()).entryList({ "*.json" }, QDir::Files, QDir::Name))
        keys.append(QUrl::fromPercentEncoding(name.chopped(5).toUtf8()));
    return keys;
}

QMap<QString, QByteArray> PageFixture::storeSnapshot() const
{
    store.waitForWrites();
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) files.insert(name, file.readAll());
    }
    return files;
}
