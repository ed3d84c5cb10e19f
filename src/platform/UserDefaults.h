#pragma once

#include <optional>
#include <type_traits>

#include <QByteArray>
#include <QJsonValue>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

namespace platform {

// The application's key -> value store: one small JSON file per key, written atomically,
// 0600 files in a 0700 folder. A value of the wrong kind reads as absent. A write that fails
// leaves the stored value as it was, returns false and emits writeFailed.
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

    // How every store reads its own record: the value through `decode`, or nothing. A value
    // stored under the key that does not come back (another kind, or one `decode` refuses) is
    // copied aside before anything may overwrite it; when that copy fails, the key takes no
    // writes for the rest of the run.
    template <typename Decode>
    auto loadData(const QString& key, Decode&& decode)
        -> std::invoke_result_t<Decode, const QByteArray&>
    {
        if (const auto bytes = data(key))
            if (auto value = decode(*bytes)) return value;
        keepUnreadable(key);
        return {};
    }
    template <typename Decode>
    auto loadString(const QString& key, Decode&& decode)
        -> std::invoke_result_t<Decode, const QString&>
    {
        if (const auto text = string(key))
            if (auto value = decode(*text)) return value;
        keepUnreadable(key);
        return {};
    }
    // A key whose unreadable value could not be copied aside: writes to it are refused.
    bool isHeld(const QString& key) const { return m_held.contains(key); }

    QString pathFor(const QString& key) const;

signals:
    void valueChanged(const QString& key);
    // The value stays as it was; `reason` says why, in words for the user.
    void writeFailed(const QString& key, const QString& reason);

private:
    struct Entry
    {
        QString kind;
        QJsonValue value;
        bool isBase64;
    };
    std::optional<Entry> read(const QString& key) const;
    bool write(const QString& key, const QString& kind, const QJsonValue& value);
    bool refuseIfHeld(const QString& key);
    void keepUnreadable(const QString& key) const;
    bool copyAside(const QString& key) const;
    void removeStaleTemporaries();

    QString m_folder;
    // Keys copied aside in this run (copied once, until the next write), and keys whose copy
    // failed.
    mutable QSet<QString> m_keptAside;
    mutable QSet<QString> m_held;
};

} // namespace platform
