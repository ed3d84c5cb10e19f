#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace platform {

class UrlOpener;

// Shows a file selected in the desktop's file manager.
class FileRevealer
{
public:
    virtual ~FileRevealer() = default;
    virtual void reveal(const QString& path) = 0;

    static FileRevealer& system();
};

// The freedesktop FileManager1 interface (ShowItems); when no file manager answers on the
// session bus, the file's folder is opened instead.
class DBusFileRevealer : public QObject, public FileRevealer
{
    Q_OBJECT
public:
    DBusFileRevealer(const QDBusConnection& bus, UrlOpener& fallback, QObject* parent = nullptr);
    void reveal(const QString& path) override;

signals:
    // The call was answered: by the file manager (`shown`), or by opening the folder.
    void revealed(const QString& path, bool shown);

private:
    QDBusConnection m_bus;
    UrlOpener& m_fallback;
};

} // namespace platform
