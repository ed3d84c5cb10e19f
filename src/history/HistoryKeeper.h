#pragma once

#include <memory>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include "history/HistoryLoader.h"
#include "history/TranscriptionResult.h"

namespace platform {
class Clock;
class Ticker;
class UserDefaults;
} // namespace platform

// Keeps the dictation history and its stored record: reads it off the main thread, applies
// what the user adds, deletes or clears meanwhile, never stores over a longer record before
// its whole copy aside exists (holding the history and retrying the copy while it cannot be
// made), and stores what is left at quit.
class HistoryKeeper : public QObject
{
    Q_OBJECT
public:
    static inline const QString key = QStringLiteral("transcriptionHistory");
    static constexpr int maxCount = 100;
    // Dictations that a quit could not store in the history (its read or the copy aside of a
    // longer record unfinished, or the save failing): the next start puts them in front.
    static inline const QString addedKey = QStringLiteral("transcriptionHistoryAdded");

    HistoryKeeper(platform::UserDefaults& store, platform::Clock& clock, QObject* parent = nullptr);
    ~HistoryKeeper() override;

    const QList<TranscriptionResult>& entries() const { return m_history; }
    // Replaces what is shown; stored with the next change.
    void setEntries(const QList<TranscriptionResult>& history);

    // Starts reading the stored history off the main thread; changed and arrived follow when
    // it has arrived.
    void load();
    // Arrived, and a longer record's copy aside made or failed: saves go ahead or are held.
    bool isLoaded() const { return m_loaded && !m_copyPending; }
    // Arrived in the list, what the views wait for.
    bool hasArrived() const { return m_loaded; }

    // Newest first; the oldest beyond the limit go.
    void add(const TranscriptionResult& result);
    // What the user deletes applies to the history that is kept: asked for while it loads, it
    // is also taken out of what arrives (the last quit's entries, shown meanwhile, may be in
    // the stored record too), and saved once it has arrived.
    void remove(const QUuid& id);
    // Empties the history; nothing is stored for it (no empty list) unless dictations follow.
    void clear();
    // False when the history could not be written (or has not arrived yet); the stored one is
    // then unchanged.
    bool save();
    // Encodes and writes the history on the store's writer thread; a failure is reported
    // through the store's writeFailed, like every other save.
    void saveLater();
    // At quit, after the event loop and the store's own last try: drops a read still running,
    // takes the history workers' last answers, removes a cleared record, gives a held history
    // with unsaved changes one more try at its copy, and waits for the writes. What the store
    // still could not write (or was not given) goes to the added record.
    void finishBeforeQuit();

signals:
    void changed();
    // The stored history is in the list (also when nothing was stored).
    void arrived();
    // Saves are held: the long record could not be copied aside, `reason` says why.
    void held(const QString& reason);
    // The hold ended: the copy was made or the record cleared.
    void released();
    // A clear removed the record but not these copies of it kept aside; each later save tries
    // them again.
    void copiesLeft(const QStringList& paths);

private:
    void loaded(const HistoryLoader::Result& loaded);
    void hold(const QString& reason, bool canRetry);
    void keptAside(const QString& path, const QString& failure);
    // Stores the history as it is now, once nothing holds it back.
    void storeWaiting();
    // The user's clear on disk: the record and its copies aside, once no copy is being made.
    bool removeStored();
    // The added record of an earlier quit, in front of the history.
    void takeAdded();
    // At quit: this run's new entries in the added record, the stored history left as it is.
    void storeAdded();

    platform::UserDefaults& m_store;
    platform::Clock& m_clock;
    QList<TranscriptionResult> m_history;
    // Until the stored history has arrived nothing is saved over it; a save asked for meanwhile
    // waits for it.
    std::unique_ptr<HistoryLoader> m_loader;
    bool m_loaded = false;
    bool m_saveWaiting = false;
    // A longer record is being copied aside: nothing is stored over it before that ends.
    bool m_copyPending = false;
    // The user cleared the history: the stored record and its copies aside go before anything
    // is stored again (no empty list is written).
    bool m_clearStored = false;
    // The user's changes (dictations, deletes, a clear) not yet handed to the store. Whether
    // the store wrote what it was handed, at once or on its own retry, the store knows.
    bool m_unsavedChanges = false;
    // The user cleared the history before it arrived.
    bool m_clearedWhileLoading = false;
    // Entries deleted before it arrived: the last quit's, shown meanwhile, can be in the
    // stored record as well, and stay deleted.
    QSet<QUuid> m_deletedWhileLoading;
    // Entries that may be in no stored history yet: added in this run or taken from the added
    // record (which goes once the history is stored).
    QSet<QUuid> m_addedIds;
    bool m_addedTaken = false;
    // Copies aside that a clear could not delete: tried again at each save.
    QStringList m_copiesLeft;
    // While the stored history is held, its copy is tried again now and then.
    std::unique_ptr<platform::Ticker> m_heldRetry;
};
