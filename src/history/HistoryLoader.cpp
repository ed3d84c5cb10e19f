#include "history/HistoryLoader.h"

#include <QtConcurrent>

#include "platform/FreedMemory.h"
#include "platform/UserDefaults.h"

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
}

void HistoryLoader::start()
{
    m_future = QtConcurrent::run([this] {
        const Result result = load(m_store, m_key, m_limit);
        // A call queued to a destroyed loader is dropped; the destructor waits for this job.
        QMetaObject::invokeMethod(
            this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
    });
}

HistoryLoader::Result HistoryLoader::load(
    platform::UserDefaults& store, const QString& key, qsizetype limit)
{
    Result result;
    result.entries = store.loadJson(key, [&](const QJsonValue& list) {
        return TranscriptionResult::decodeNewest(list, limit, &result.stored);
    });
    if (result.entries && result.stored > result.entries->size()) {
        result.keptAt = store.keepAsideOrHold(key);
        // The long record's parsed form is gone; give its pages back.
        platform::returnFreedMemory();
    }
    return result;
}
