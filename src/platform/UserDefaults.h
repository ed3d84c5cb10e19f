#pragma once

#include <atomic>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWaitCondition>

#include "platform/JsonSpans.h"

namespace platform {

class Clock;
class Ticker;

// The application's key -> value store: one small JSON file per key, written atomically,
// 0600 files in a 0700 folder. A value of the wrong kind reads as absent. A write that fails
// leaves the stored value as it was, returns false and emits writeFailed; the store keeps the
// value and writes it again (every 30 s, after a write that succeeds, and at quit) until a
// newer value or a removal of the key replaces it.
// Large records can be written on the store's own writer thread (setJsonLater): the writes of
// a key reach the disk in the order they were asked for, and a read, write or removal of that
// key first waits for them.
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    explicit UserDefaults(const QString& folder, QObject* parent = nullptr);
    // `clock` times the retries of failed writes.
    UserDefaults(const QString& folder, Clock& clock, QObject* parent = nullptr);
    // Finishes the queued writes.
    ~UserDefaults() override;
    // $XDG_CONFIG_HOME/Quillmar/defaults
    static UserDefaults& standard();
    static QString standardFolder();

    QString folder() const { return m_folder; }
    bool contains(const QString& key) const;

    // Bytes; kept as readable JSON on disk when they are a JSON document.
    std::optional<QByteArray> data(const QString& key) const;
    bool setData(const QString& key, const QByteArray& bytes);
    // A value stored by setJson (or setData with a JSON document), as stored.
    std::optional<QJsonValue> json(const QString& key) const;
    // The record setData writes for the JSON text of `document` (an object or an array),
    // without printing and parsing it again.
    bool setJson(const QString& key, const QJsonValue& document);
    // Like setJson, but `encode` runs on the writer thread and so does the write; nothing
    // (an encoding failure) writes nothing. valueChanged or writeFailed follow on this
    // object's thread.
    using Encoder = std::function<std::optional<QJsonValue>()>;
    void setJsonLater(const QString& key, Encoder encode);
    // Blocks until every queued write has reached the disk or failed.
    void waitForWrites() const;
    // A value that could not be written is waiting for its retry.
    bool isUnsaved(const QString& key) const;
    // The quit: waits for the queue, then tries every unsaved value once more on this thread;
    // what still fails is logged and its file keeps what was saved before. Runs on
    // QCoreApplication::aboutToQuit; no retry is timed after it.
    void saveUnsavedBeforeQuit();
    static constexpr std::chrono::seconds retryInterval { 30 };
    std::optional<QString> string(const QString& key) const;
    bool setString(const QString& key, const QString& value);
    std::optional<bool> boolean(const QString& key) const;
    bool setBool(const QString& key, bool value);
    std::optional<double> number(const QString& key) const;
    bool setNumber(const QString& key, double value);
    std::optional<QDateTime> date(const QString& key) const;
    bool setDate(const QString& key, const QDateTime& value);
    // False (and writeFailed) when the stored value could not be removed.
    bool remove(const QString& key);
    // The user's delete of all of a record: its stored value and every copy of it kept aside
    // (".full-", ".corrupt-"), held or not. The stored value goes first; false (and
    // writeFailed) when it could not be removed, and then nothing else goes. Once it is gone the
    // hold ends; copies that could not be deleted are reported (writeFailed) and listed in
    // `copiesLeft`, for removeCopies to try again.
    bool removeWithCopies(const QString& key, QStringList* copiesLeft = nullptr);
    // Deletes those of `copies` that are copies aside of the key; the ones still left, each
    // failure logged and, in words, added to `failures`.
    QStringList removeCopies(
        const QString& key, const QStringList& copies, QStringList* failures = nullptr);

    // Copies the stored file to "<key>.corrupt-<UTC time>" so that a value that failed to
    // decode survives the overwrite that follows. Returns the copy's path, or empty.
    QString keepAside(const QString& key) const;
    // A record's file as it is stored, for a reader that walks a long record instead of
    // parsing it whole: its bytes and, for a value stored as a JSON document, where that lies
    // in them. Nothing when no file is stored.
    struct StoredFile
    {
        QByteArray bytes;
        std::optional<jsonspans::Span> document;
    };
    // With `abandon` set meanwhile (a quit), the read ends early with nothing: the caller tells
    // that from a missing file by the flag.
    std::optional<StoredFile> storedFile(
        const QString& key, const std::atomic<bool>* abandon = nullptr) const;
    // For a caller about to store a shortened form of the record it read as `bytes`: a whole
    // copy of those bytes aside as "<key>.full-<UTC time>" (an existing identical copy counts).
    // When there is no room for it, it cannot be written, or the stored file no longer holds
    // those bytes, the key takes no writes until a later call succeeds. The copy's path, or
    // why there is none.
    struct KeptAside
    {
        QString path;
        QString failure;
    };
    // With `abandon` set meanwhile (a quit), it ends early with no copy and no failure
    // recorded: the key is not held, and what is stored stays as it is.
    KeptAside keepWholeAside(
        const QString& key, const QByteArray& bytes, const std::atomic<bool>* abandon = nullptr);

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
    // As loadData for a value stored as a JSON object or array: `decode` gets it as parsed
    // from the file, so a long record is parsed once instead of three times.
    template <typename Decode>
    auto loadJson(const QString& key, Decode&& decode)
        -> std::invoke_result_t<Decode, const QJsonValue&>
    {
        if (const auto value = json(key))
            if (auto decoded = decode(*value)) return decoded;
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
    bool isHeld(const QString& key) const;
    // Why the key is held, in words for the user; empty when it is not.
    QString heldReason(const QString& key) const;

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
    // Any thread: the record's file, replaced atomically. The error in words, or nothing.
    static std::optional<QString> writeRecord(
        const QString& path, const QString& kind, const QJsonValue& value);
    // On the writing thread, right after the write: a failed value is kept for its retry, one
    // written replaces it. Whether the key had an unsaved value before.
    bool settle(const QString& key, const QString& kind, const QJsonValue& value,
        const std::optional<QString>& error);
    // On this object's thread, after the write and settle().
    void written(const QString& key, const std::optional<QString>& error, bool wasUnsaved);
    void forgetUnsaved(const QString& key);
    // Queues a write of each unsaved value on the writer thread.
    void retryUnsaved();
    void waitForWrites(const QString& key) const;
    bool refuseIfHeld(const QString& key);
    void keepUnreadable(const QString& key) const;
    bool copyAside(const QString& key) const;
    void hold(const QString& key, const QString& reason) const;
    // A copy aside of either kind holding exactly `bytes`, or empty.
    QString existingCopy(const QString& key, const QByteArray& bytes,
        const std::atomic<bool>* abandon = nullptr) const;
    QString existingCopy(const QString& key) const;
    // The files of every copy aside of the key, of either kind.
    QStringList copiesAside(const QString& key) const;
    // Room for `bytes` more in the folder; otherwise why not.
    std::optional<QString> lacksRoomFor(const QString& key, qint64 bytes) const;
    // A free name for a copy aside: "<key><kind><UTC time>", "~2", "~3"... if taken.
    QString copyPathFor(const QString& key, const QString& kind) const;
    void removeStaleTemporaries();

    QString m_folder;
    // Keys copied aside in this run (copied once, until the next write), and keys whose copy
    // failed. A record may be read on another thread than the one that writes.
    mutable QMutex m_asideMutex;
    mutable QSet<QString> m_keptAside;
    // Held keys, with the reason.
    mutable QHash<QString, QString> m_held;

    // Queued writes per key; the writer thread counts them down.
    mutable QMutex m_pendingMutex;
    mutable QWaitCondition m_pendingDone;
    QHash<QString, int> m_pending;
    // One thread: writes stay in order.
    mutable QThreadPool m_writer;

    // Values whose write failed, by key, until written or replaced. Settled on the thread
    // that wrote, in the order of the key's writes.
    struct Unsaved
    {
        QString kind;
        QJsonValue value;
        QString reason;
        bool retryQueued = false;
        bool loggedAtQuit = false;
    };
    mutable QMutex m_unsavedMutex;
    QHash<QString, Unsaved> m_unsaved;
    Clock& m_clock;
    std::unique_ptr<Ticker> m_retryTicker;
    bool m_quitting = false;
};

} // namespace platform
