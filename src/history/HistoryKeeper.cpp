#include "history/HistoryKeeper.h"

#include <utility>

#include <QCoreApplication>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

HistoryKeeper::HistoryKeeper(platform::UserDefaults& store, platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
{
    // Every way out of the event loop passes here; the history's last changes are stored.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &HistoryKeeper::finishBeforeQuit);
    connect(&m_store, &platform::UserDefaults::valueChanged, this, [this](const QString& changed) {
        // Stored (or cleared): the entries of an earlier quit are in it now.
        if (changed != key || !m_addedTaken) return;
        m_addedTaken = false;
        m_store.remove(addedKey);
    });
}

HistoryKeeper::~HistoryKeeper() = default;

void HistoryKeeper::setEntries(const QList<TranscriptionResult>& history)
{
    m_history = history;
    emit changed();
}

void HistoryKeeper::load()
{
    // A long record takes seconds to decode: the tray and the windows come up meanwhile.
    m_loaded = false;
    takeAdded();
    m_loader = std::make_unique<HistoryLoader>(m_store, key, maxCount);
    connect(m_loader.get(), &HistoryLoader::finished, this, &HistoryKeeper::loaded);
    connect(m_loader.get(), &HistoryLoader::keptAside, this, &HistoryKeeper::keptAside);
    m_loader->start();
}

void HistoryKeeper::loaded(const HistoryLoader::Result& loaded)
{
    m_loaded = true;
    m_copyPending = loaded.copyFollows;
    QList<TranscriptionResult> stored = loaded.entries.value_or(QList<TranscriptionResult>());
    // What the user cleared while it loaded stays cleared.
    const bool clearedByUser = m_clearedWhileLoading;
    if (clearedByUser) stored.clear();
    m_clearedWhileLoading = false;
    // An entry stored after the added record was written is in both: shown once, and gone
    // when it was deleted meanwhile.
    QSet<QUuid> shown = std::exchange(m_deletedWhileLoading, {});
    for (const auto& entry : std::as_const(m_history))
        shown.insert(entry.id);
    stored.removeIf([&](const TranscriptionResult& r) { return shown.contains(r.id); });
    // Dictations delivered while it loaded are newer than anything stored.
    QList<TranscriptionResult> history = m_history + stored;
    if (history.size() > maxCount) history.resize(maxCount);
    // Also when nothing arrived: the views leave their loading state.
    setEntries(history);
    emit arrived();
    if (clearedByUser) m_saveWaiting = true;
    if (loaded.entries && loaded.stored > loaded.entries->size()) {
        // Only an outside edit makes it longer. Stored shortened at once (reading a long record
        // costs seconds at every start), but only once the whole record is kept aside.
        platform::logBoth(QStringLiteral("[HistoryKeeper] The stored history has %1 entries: "
                                         "keeping the newest %2")
                              .arg(loaded.stored)
                              .arg(loaded.entries->size()));
        m_saveWaiting = true;
        if (m_copyPending) return;
        keptAside(loaded.keptAt, loaded.notKept);
        return;
    }
    if (m_store.isHeld(key) && !m_clearStored) hold(m_store.heldReason(key), false);
    storeWaiting();
}

void HistoryKeeper::storeWaiting()
{
    if (!m_saveWaiting || !isLoaded()) return;
    saveLater();
}

void HistoryKeeper::hold(const QString& reason, bool canRetry)
{
    emit held(reason);
    // Only a long record's copy can be tried again: the loader knows the bytes it decoded.
    if (!canRetry || m_heldRetry || !m_loader) return;
    m_heldRetry = m_clock.createTicker(this);
    connect(
        m_heldRetry.get(), &platform::Ticker::tick, this, [this] { m_loader->retryKeepAside(); });
    m_heldRetry->start(std::chrono::seconds(30));
}

void HistoryKeeper::keptAside(const QString& path, const QString& failure)
{
    m_copyPending = false;
    // Cleared meanwhile: the copy goes with the rest of the record.
    if (m_clearStored) {
        m_saveWaiting = true;
        storeWaiting();
        return;
    }
    if (path.isEmpty()) {
        platform::logBoth(QStringLiteral("[HistoryKeeper] The stored history could not be copied "
                                         "aside (%1), so the whole record stays stored")
                              .arg(failure));
        hold(failure, true);
        return;
    }
    platform::logBoth(
        QStringLiteral("[HistoryKeeper] The whole stored history is kept at %1").arg(path));
    if (m_heldRetry) {
        m_heldRetry.reset();
        emit released();
        m_saveWaiting = true;
    }
    storeWaiting();
}

bool HistoryKeeper::removeStored()
{
    // A copy being made now would outlive the clear: the record goes once it is made.
    if (m_copyPending || (m_loader && m_loader->isRetrying())) {
        m_saveWaiting = true;
        return false;
    }
    // Once the record is gone the new history may be stored, also when a copy stayed: that
    // one is tried again at each save.
    if (!m_store.removeWithCopies(key, &m_copiesLeft)) return false;
    m_clearStored = false;
    if (!m_copiesLeft.isEmpty()) emit copiesLeft(m_copiesLeft);
    if (m_heldRetry) {
        m_heldRetry.reset();
        emit released();
    }
    return true;
}

void HistoryKeeper::takeAdded()
{
    const auto added = m_store.loadData(
        addedKey, [](const QByteArray& bytes) { return TranscriptionResult::decodeList(bytes); });
    if (!added || added->isEmpty()) return;
    platform::logBoth(QStringLiteral("[HistoryKeeper] %1 entries not stored at the last quit are "
                                     "put in front of the history")
                          .arg(added->size()));
    for (const auto& entry : *added)
        m_addedIds.insert(entry.id);
    m_history = *added + m_history;
    if (m_history.size() > maxCount) m_history.resize(maxCount);
    m_addedTaken = true;
    m_unsavedChanges = true;
    m_saveWaiting = true;
    emit changed();
}

void HistoryKeeper::storeAdded()
{
    QList<TranscriptionResult> added;
    for (const auto& entry : std::as_const(m_history))
        if (m_addedIds.contains(entry.id)) added.append(entry);
    if (added.isEmpty()) return;
    const auto list = TranscriptionResult::toJsonList(added);
    if (list && m_store.setJson(addedKey, *list)) {
        platform::logBoth(QStringLiteral("[HistoryKeeper] The history could not be stored "
                                         "before quitting: %1 new entries are kept for the next "
                                         "start")
                              .arg(added.size()));
        return;
    }
    platform::logBoth(QStringLiteral("[HistoryKeeper] The history could not be stored before "
                                     "quitting: %1 new entries are lost; the stored history is "
                                     "unchanged")
                          .arg(added.size()));
}

void HistoryKeeper::add(const TranscriptionResult& result)
{
    m_addedIds.insert(result.id);
    m_history.prepend(result);
    if (m_history.size() > maxCount) m_history.resize(maxCount);
    emit changed();
    m_unsavedChanges = true;
    // Encoding a full history of word timings takes tens of milliseconds: not on the way to
    // the paste.
    saveLater();
}

void HistoryKeeper::remove(const QUuid& id)
{
    m_history.removeIf([&](const TranscriptionResult& r) { return r.id == id; });
    if (!m_loaded) m_deletedWhileLoading.insert(id);
    emit changed();
    m_unsavedChanges = true;
    saveLater();
}

void HistoryKeeper::clear()
{
    m_history.clear();
    emit changed();
    // The whole record goes, with the copies of it kept aside: a clear keeps nothing.
    m_clearStored = true;
    m_unsavedChanges = true;
    if (!m_loaded) {
        m_clearedWhileLoading = true;
        m_saveWaiting = false;
        return;
    }
    saveLater();
}

bool HistoryKeeper::save()
{
    if (!isLoaded()) return false;
    const auto array = TranscriptionResult::toJsonList(m_history);
    if (!array) return false;
    return m_store.setJson(key, *array);
}

void HistoryKeeper::saveLater()
{
    if (!isLoaded()) {
        m_saveWaiting = true;
        return;
    }
    m_saveWaiting = false;
    if (m_clearStored) {
        if (!removeStored()) return;
        // No empty list is written: a later start finds no stored history at all.
        if (m_history.isEmpty()) {
            m_unsavedChanges = false;
            return;
        }
    }
    if (!m_copiesLeft.isEmpty()) m_copiesLeft = m_store.removeCopies(key, m_copiesLeft);
    // Held: the long record is still not copied aside. Try once more; its success saves.
    if (m_heldRetry) {
        m_loader->retryKeepAside();
        return;
    }
    m_unsavedChanges = false;
    // A copy of the list shares its entries; the main thread may change its own meanwhile.
    m_store.setJsonLater(key, [history = m_history]() -> std::optional<QJsonValue> {
        if (auto array = TranscriptionResult::toJsonList(history)) return QJsonValue(*array);
        return std::nullopt;
    });
}

void HistoryKeeper::finishBeforeQuit()
{
    if (!m_loader) return;
    // A read still running only computes: dropped, the record on disk stays as it is.
    m_loader->abandon();
    // No event loop delivers the workers' answers any more: they are taken now.
    m_loader->finishNow();
    if (!m_loaded) {
        platform::logOut(QStringLiteral("[HistoryKeeper] The stored history's read was dropped "
                                        "at quit"));
        // A clear meanwhile applies to what is stored, whatever it held.
        if (m_clearedWhileLoading) loaded(HistoryLoader::Result {});
    } else if (m_clearStored) {
        // No copy of the cleared record is being made any more: it goes now with its copies,
        // and what was dictated since is stored.
        m_copyPending = false;
        m_saveWaiting = true;
        storeWaiting();
    } else if (m_heldRetry && m_unsavedChanges) {
        // The user may have made room since the last try: one more, or this run's
        // dictations are lost.
        platform::logOut(QStringLiteral("[HistoryKeeper] Trying once more to copy the stored "
                                        "history aside before quitting"));
        const auto kept = m_loader->keepAsideNow();
        keptAside(kept.path, kept.failure);
    }
    m_store.waitForWrites();
    // The answers of those writes: a save that took the history ends the last quit's record.
    QCoreApplication::sendPostedEvents(&m_store, QEvent::MetaCall);
    // The store knows whether it wrote what it was given: a failed save is kept for its retry
    // (which may have written it since), a held record refuses it.
    if (m_unsavedChanges || m_saveWaiting || m_store.isUnsaved(key) || m_store.isHeld(key))
        storeAdded();
}
