#pragma once

#include <atomic>
#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include "history/TranscriptionResult.h"
#include "platform/UserDefaults.h"

// Reads the stored history off the main thread: a record that came from outside can hold
// thousands of entries and take seconds to decode. A record longer than the limit is copied
// aside whole, from the very bytes that were decoded, before anyone may store it shortened;
// when that copy fails, the store holds the key, so the long record stays on disk as it is,
// until a later try succeeds.
class HistoryLoader : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        // Empty when nothing is stored or the record could not be read (the store keeps it).
        std::optional<QList<TranscriptionResult>> entries;
        // How many entries the record holds.
        qsizetype stored = 0;
        // Where the whole of a longer record was copied; empty when its copy failed.
        QString keptAt;
        // Why a longer record could not be copied aside.
        QString notKept;
        // Of the bytes that were decoded, to recognise the record when trying its copy again.
        // Empty when copyFollows: it is taken after the entries are shown.
        QByteArray digest;
        // A longer record whose copy aside follows: keptAside reports it.
        bool copyFollows = false;
    };

    HistoryLoader(platform::UserDefaults& store, const QString& key, qsizetype limit,
        QObject* parent = nullptr);
    // Waits for the work still reading the store.
    ~HistoryLoader() override;

    void start();
    // After a failed copy of a longer record: tries it again, if the stored record is still
    // the one that was decoded. keptAside follows.
    void retryKeepAside();
    // From the retry's start until keptAside has reported it, or finishNow has waited for it
    // (a try dropped at a quit reports nothing).
    bool isRetrying() const { return m_retryPending; }
    // At quit: the read is compute only and the stored record stays as it is, so it is
    // dropped: it ends at its next step without reporting, and no copy aside starts (one
    // being written is finished).
    void abandon() { m_abandoned = true; }
    bool isAbandoned() const { return m_abandoned; }
    // At quit, when no event loop runs any more: waits for the work still reading the store
    // and reports what it found now, instead of through the event queue. Afterwards nothing
    // is copied aside any more.
    void finishNow();
    // The same try as retryKeepAside, on the calling thread; keptAside is not emitted.
    platform::UserDefaults::KeptAside keepAsideNow();

    // Any thread: the newest `limit` entries of the record. When it is longer and walked,
    // copyFollows is set and `bytes` receives what was decoded, for its copy.
    // Nothing, when `abandon` was set meanwhile.
    static std::optional<Result> load(platform::UserDefaults& store, const QString& key,
        qsizetype limit, QByteArray* bytes, const std::atomic<bool>* abandon = nullptr);

signals:
    // On this object's thread, as soon as the entries are decoded; a longer record's copy is
    // made afterwards.
    void finished(const HistoryLoader::Result& result);
    // `path` empty when the copy failed again; `failure` says why.
    void keptAside(const QString& path, const QString& failure);

private:
    platform::UserDefaults& m_store;
    QString m_key;
    qsizetype m_limit;
    QByteArray m_digest;
    QFuture<void> m_future;
    QFuture<void> m_retry;
    bool m_retryPending = false;
    std::atomic<bool> m_abandoned = false;
};
