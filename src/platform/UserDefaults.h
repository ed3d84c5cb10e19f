#pragma once

#include <optional>

#include <QByteArray>
#include <QJsonValue>
#include <QDateTime>
#include <QObject>
#include <QString>

namespace platform {

// The application's key -> value store: one small JSON file per key, written atomically,
// 0600 files in a 0700 folder. A value of the wrong kind reads as absent.
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    explicit UserDefaults(const QString& folder, QObject* parent = nullptr);
    // $XDG_CONFIG_HOME/Quillmar/defaults
    static UserDefaults& standard();
    static QString standardFolder();

    QString folder() const { return m_folder; }
    bool contains(const QString& key) const;

    // Bytes; kept as readable JSON on disk when they are a JSON document.
    std::optional<QByteArray> data(const QString& key) const;
    bool setData(const QString& key, const QByteArray& bytes);
    std::optional<QString> string(const QString& key) const;
    bool setString(const QString& key, const QString& value);
    std::optional<bool> boolean(const QString& key) const;
    bool setBool(const QString& key, bool value);
    std::optional<double> number(const QString& key) const;
    bool setNumber(const QString& key, double value);
    std::optional<QDateTime> date(const QString& key) const;
    bool setDate(const QString& key, const QDateTime& value);
    void remove(const QString& key);

    // Copies the stored file to "<key>.corrupt-<UTC time>" so that a value that failed to
    // decode survives the overwrite that follows. Returns the copy's path, or empty.
    QString keepAside(const QString& key) const;

    QString pathFor(const QString& key) const;

signals:
    void valueChanged(const QString& key);

private:
    struct Entry
    {
        QString kind;
        QJsonValue value;
        bool isBase64;
    };
    std::optional<Entry> read(const QString& key) const;
    bool write(const QString& key, const QString& kind, const QJsonValue& value);

    QString m_folder;
};

} // namespace platform
