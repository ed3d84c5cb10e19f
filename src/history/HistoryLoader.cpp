#include "history/HistoryLoader.h"

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QtConcurrent>

#include "platform/FreedMemory.h"
#include "platform/UserDefaults.h"

namespace {

// Nothing when `abandon` was set meanwhile: a long record's hash is a quit's wait otherwise.
QByteArray digestOf(const QByteArray& bytes, const std::atomic<bool>* abandon = nullptr)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    constexpr qsizetype kPiece = 4 << 20;
    for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
        if (abandon && abandon->load()) return {};
        hash.addData(QByteArrayView(bytes).sliced(at, std::min(kPiece, bytes.size() - at)));
    }
    return hash.result();
}

// The stored record again, if it is still the one that was decoded, copied aside whole.
platform::UserDefaults::KeptAside keepStoredAside(platform::UserDefaults& store, const QString& key,
    const QByteArray& digest, const std::atomic<bool>* abandon = nullptr)
{
    platform::UserDefaults::KeptAside kept;
    // Dropped at a quit, the read gives no file, and the caller drops the answer.
    const auto file = store.storedFile(key, abandon);
    if (file && digestOf(file->bytes, abandon) == digest)
        kept = store.keepWholeAside(key, file->bytes, abandon);
    else
        kept.failure = QStringLiteral("it changed while it was being read");
    return kept;
}

} // namespace

HistoryLoader::HistoryLoader(
    platform::UserDefaults& store, const QString& key, qsizetype limit, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_key(key)
    , m_limit(limit)
{ }

HistoryLoader::~HistoryLoader()
{
    m_future.waitForFinished();
    m_retry.waitForFinished();
}

void HistoryLoader::start()
{
    m_future = QtConcurrent::run([this] {
        QByteArray bytes;
        const auto loaded = load(m_store, m_key, m_limit, &bytes, &m_abandoned);
        if (!loaded) return;
        const Result result = *loaded;
        // A call queued to a destroyed loader is dropped; the destructor waits for this job.
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                m_digest = result.digest;
                emit finished(result);
            },
            Qt::QueuedConnection);
        if (!result.copyFollows || m_abandoned) return;
        // The entries are on screen meanwhile; nothing is stored over the record before this.
        // Hashing a long record takes as long as walking it, so it waits until they are.
        const QByteArray digest = digestOf(bytes, &m_abandoned);
        if (m_abandoned) return;
        const auto kept = m_store.keepWholeAside(m_key, bytes, &m_abandoned);
        bytes.clear();
        platform::returnFreedMemory();
        // Dropped at a quit: the record stays whole and unshortened; the next start copies it.
        if (kept.path.isEmpty() && m_abandoned) return;
        QMetaObject::invokeMethod(
            this,
            [this, kept, digest] {
                m_digest = digest;
                emit keptAside(kept.path, kept.failure);
            },
            Qt::QueuedConnection);
    });
}

void HistoryLoader::retryKeepAside()
{
    // Dropped at a quit, a try would end at once without an answer.
    if (m_retryPending || m_digest.isEmpty() || m_abandoned) return;
    m_retryPending = true;
    m_retry = QtConcurrent::run([this, digest = m_digest] {
        if (m_abandoned) return;
        const auto kept = keepStoredAside(m_store, m_key, digest, &m_abandoned);
        // Dropped at a quit before its copy: the record stays held, the quit keeps what was
        // dictated, and finishNow ends the try.
        if (m_abandoned && kept.path.isEmpty()) return;
        QMetaObject::invokeMethod(
            this,
            [this, kept] {
                m_retryPending = false;
                emit keptAside(kept.path, kept.failure);
            },
            Qt::QueuedConnection);
    });
}

void HistoryLoader::finishNow()
{
    m_future.waitForFinished();
    m_retry.waitForFinished();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // A try dropped at the quit reports nothing. None runs any more: a record the user
    // cleared may go.
    m_retryPending = false;
}

platform::UserDefaults::KeptAside HistoryLoader::keepAsideNow()
{
    if (m_digest.isEmpty()) return { {}, QStringLiteral("the stored history was not read") };
    return keepStoredAside(m_store, m_key, m_digest);
}

std::optional<HistoryLoader::Result> HistoryLoader::load(platform::UserDefaults& store,
    const QString& key, qsizetype limit, QByteArray* bytes, const std::atomic<bool>* abandon)
{
    const auto abandoned = [abandon] { return abandon && abandon->load(); };
    Result result;
    const auto keepWholeAside = [&](const QByteArray& whole) {
        result.digest = digestOf(whole);
        const auto kept = store.keepWholeAside(key, whole);
        result.keptAt = kept.path;
        result.notKept = kept.failure;
    };
    {
        // Walked in place: the file's bytes are the largest thing held while it loads.
        const auto file = store.storedFile(key, abandon);
        // Not read to its end: nothing may take it for damaged or empty.
        if (abandoned()) return std::nullopt;
        if (!file) return result;
        if (file->document && !abandoned()) {
            result.entries = TranscriptionResult::decodeNewest(
                file->bytes, *file->document, limit, &result.stored, abandon);
        }
        // Not read to its end: nothing may take it for damaged or empty.
        if (abandoned()) return std::nullopt;
        if (result.entries && result.stored > result.entries->size()) {
            if (bytes) {
                result.copyFollows = true;
                *bytes = file->bytes;
            } else {
                keepWholeAside(file->bytes);
            }
        }
    }
    if (!result.entries) {
        // Damaged or of another form: the store's own reading decides and keeps it aside.
        result.entries = store.loadJson(key, [&](const QJsonValue& list) {
            return TranscriptionResult::decodeNewest(list, limit, &result.stored);
        });
        if (result.entries && result.stored > result.entries->size()) {
            if (const auto file = store.storedFile(key)) keepWholeAside(file->bytes);
        }
    }
    if (!result.copyFollows) platform::returnFreedMemory(); // a long record's parsed form
    return result;
}
