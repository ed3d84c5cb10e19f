/*
 * Holds the vocabulary list, loaded from the store at construction, and keeps a compiled set of
 * its corrections in step with it. Every change goes through listChanged, which rebuilds the
 * correction sources and emits wordsChanged. The edit methods then queue a save on the store's
 * writer, while setWords leaves saving to the caller.
 */
#include "dictation/DictionaryService.h"

#include "dictation/TextPatterns.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

DictionaryService::DictionaryService(platform::UserDefaults& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    load();
}

DictionaryService& DictionaryService::shared()
{
    // Built on the first call, on the standard store, and kept for the life of the program.
    static DictionaryService* service = new DictionaryService(platform::UserDefaults::standard());
    return *service;
}

void DictionaryService::setWords(const QList<DictionaryWord>& words)
{
    m_words = words;
    listChanged();
}

QList<DictionaryWord> DictionaryService::words(WordCategory category) const
{
    QList<DictionaryWord> result;
    for (const auto& entry : m_words)
        if (entry.category == category) result.append(entry);
    return result;
}

// When nothing decodes, the list stays as it was, which is empty right after construction.
void DictionaryService::load()
{
    // The next change overwrites the stored value: an unreadable one is kept aside first.
    if (const auto decoded = m_store.loadData(storageKey, DictionaryWord::decodeList))
        setWords(*decoded);
}

bool DictionaryService::save()
{
    return m_store.setData(storageKey, DictionaryWord::encodeList(m_words));
}

void DictionaryService::saveLater()
{
    // The copy shares the entries; the list on this thread may change meanwhile.
    m_store.setJsonLater(storageKey, [list = m_words]() -> std::optional<QJsonValue> {
        return QJsonValue(DictionaryWord::toJsonList(list));
    });
}

void DictionaryService::addWord(
    const QString& word, const std::optional<QString>& soundsLike, WordCategory category)
{
    DictionaryWord entry;
    entry.id = QUuid::createUuid();
    entry.word = word;
    entry.soundsLike = soundsLike;
    entry.category = category;
    entry.isEnabled = true;
    // Any sound-alike makes the entry a correction, even an empty one; listChanged still skips
    // empty sound-alikes.
    entry.isCorrection = soundsLike.has_value();
    entry.useCount = 0;
    m_words.append(entry);
    listChanged();
    saveLater();
}

void DictionaryService::updateWord(const DictionaryWord& entry)
{
    for (auto& stored : m_words) {
        // Matched by id: an entry not in the list changes nothing and brings no signal and no
        // save.
        if (stored.id != entry.id) continue;
        stored = entry;
        listChanged();
        saveLater();
        return;
    }
}

void DictionaryService::toggleWord(const DictionaryWord& entry)
{
    for (auto& stored : m_words) {
        if (stored.id != entry.id) continue;
        // Flips the stored flag, not the argument's, so toggling through a stale copy still works.
        stored.isEnabled = !stored.isEnabled;
        listChanged();
        saveLater();
        return;
    }
}

QString DictionaryService::applyCorrections(const QString& text) const
{
    // In list order: a later entry may correct an earlier one's output again.
    return textpatterns::replaceInOrder(text, m_corrections.replacements());
}

void DictionaryService::compileInBackground()
{
    m_corrections.compileInBackground();
}

void DictionaryService::listChanged()
{
    QList<CompiledReplacements::Source> corrections;
    for (const auto& entry : m_words) {
        // An empty sound-alike would match at every word boundary.
        if (!entry.isEnabled || !entry.isCorrection || !entry.soundsLike
            || entry.soundsLike->isEmpty())
            continue;
        corrections.append({ *entry.soundsLike, entry.word });
    }
    // Equal sources keep the compiled patterns: changing only an entry's category or useCount
    // leaves them as they are.
    m_corrections.setSources(std::move(corrections));
    emit wordsChanged();
}
