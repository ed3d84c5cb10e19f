#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include "history/TranscriptionResult.h"

namespace platform {
class UserDefaults;
} // namespace platform

// Reads the stored history off the main thread: a record that came from outside can hold
// thousands of entries and take seconds to decode. A record longer than the limit is copied
// aside whole before anyone may store it shortened; when that copy fails, the store holds the
// key, so the long record stays on disk as it is.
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
    };

    HistoryLoader(platform::UserDefaults& store, const QString& key, qsizetype limit,
        QObject* parent = nullptr);
    // Waits for a load still reading the store.
    ~HistoryLoader() override;

    void start();

    // Any thread: the newest `limit` entries of the record, and its copy when it is longer.
    static Result load(platform::UserDefaults& store, const QString& key, qsizetype limit);

signals:
    // On this object's thread.
    void finished(const HistoryLoader::Result& result);

private:
    platform::UserDefaults& m_store;
    QString m_key;
    qsizetype m_limit;
    QFuture<void> m_future;
};
