/*
 * Holds the text shortcuts, loaded from the store at construction and seeded with a built-in set
 * when the loaded list is empty. Each change passes through listChanged, which rebuilds the
 * expansion sources from enabled phrases and emits phrasesChanged. The edit methods and the
 * seeding then queue a save on the store's writer, while setPhrases leaves saving to its caller.
 * expand applies the compiled expansions in list order.
 */
#include "dictation/QuickPhrasesService.h"

#include "dictation/TextPatterns.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

QuickPhrasesService::QuickPhrasesService(platform::UserDefaults& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    load();
    // The list is empty here when nothing readable was stored and also when an empty list was
    // stored, so a stored empty list is replaced by the samples at each start.
    if (m_phrases.isEmpty()) loadSamples();
}

QuickPhrasesService& QuickPhrasesService::shared()
{
    // Built on the first call, on the standard store, and kept for the life of the program.
    static QuickPhrasesService* service
        = new QuickPhrasesService(platform::UserDefaults::standard());
    return *service;
}

void QuickPhrasesService::setPhrases(const QList<QuickPhrase>& phrases)
{
    m_phrases = phrases;
    listChanged();
}

void QuickPhrasesService::load()
{
    // The built-in shortcuts may be saved over it: an unreadable value is kept aside first.
    if (const auto decoded = m_store.loadData(storageKey, QuickPhrase::decodeList))
        setPhrases(*decoded);
}

bool QuickPhrasesService::save()
{
    return m_store.setData(storageKey, QuickPhrase::encodeList(m_phrases));
}

void QuickPhrasesService::saveLater()
{
    // The copy shares the entries; the list on this thread may change meanwhile.
    m_store.setJsonLater(storageKey, [list = m_phrases]() -> std::optional<QJsonValue> {
        return QJsonValue(QuickPhrase::toJsonList(list));
    });
}

void QuickPhrasesService::loadSamples()
{
    static const struct
    {
        const char* trigger;
        const char* replacement;
        const char* category;
    } samples[] = {
        { "ty", "Thank you", "Common" },
        { "np", "No problem", "Common" },
        { "lmk", "Let me know", "Common" },
        { "imo", "In my opinion", "Common" },
        { "fyi", "For your information", "Common" },
        { "asap", "As soon as possible", "Business" },
        { "eod", "End of day", "Business" },
        { "eow", "End of week", "Business" },
        { "ooo", "Out of office", "Business" },
        { "wfh", "Working from home", "Business" },
    };
    QList<QuickPhrase> phrases;
    // Ids are created anew on every seeding; only the saved list keeps them across starts.
    for (const auto& sample : samples) {
        QuickPhrase phrase;
        phrase.id = QUuid::createUuid();
        phrase.trigger = QString::fromUtf8(sample.trigger);
        phrase.replacement = QString::fromUtf8(sample.replacement);
        phrase.isEnabled = true;
        phrase.category = QString::fromUtf8(sample.category);
        phrase.useCount = 0;
        phrases.append(phrase);
    }
    setPhrases(phrases);
    // Saved so that the next start loads these phrases instead of seeding again.
    saveLater();
}

void QuickPhrasesService::addPhrase(
    const QString& trigger, const QString& replacement, const std::optional<QString>& category)
{
    QuickPhrase phrase;
    phrase.id = QUuid::createUuid();
    phrase.trigger = trigger;
    phrase.replacement = replacement;
    phrase.isEnabled = true;
    phrase.category = category;
    phrase.useCount = 0;
    m_phrases.append(phrase);
    listChanged();
    saveLater();
}

void QuickPhrasesService::updatePhrase(const QuickPhrase& phrase)
{
    for (auto& stored : m_phrases) {
        // Matched by id: an unknown phrase changes nothing and emits nothing.
        if (stored.id != phrase.id) continue;
        stored = phrase;
        listChanged();
        saveLater();
        return;
    }
}

void QuickPhrasesService::togglePhrase(const QuickPhrase& phrase)
{
    for (auto& stored : m_phrases) {
        if (stored.id != phrase.id) continue;
        // Flips the stored flag, whatever the argument's own isEnabled says.
        stored.isEnabled = !stored.isEnabled;
        listChanged();
        saveLater();
        return;
    }
}

QString QuickPhrasesService::expand(const QString& text) const
{
    // In list order: a replacement may hold a later shortcut's trigger.
    return textpatterns::replaceInOrder(text, m_expansions.replacements());
}

void QuickPhrasesService::compileInBackground()
{
    m_expansions.compileInBackground();
}

void QuickPhrasesService::listChanged()
{
    QList<CompiledReplacements::Source> expansions;
    // Example: the sample "ty" with "Thank you" becomes one source while it is enabled, and
    // disabling it removes it. A phrase with an empty trigger is skipped, as it would match at
    // every word boundary.
    for (const auto& phrase : m_phrases)
        if (phrase.isEnabled && !phrase.trigger.isEmpty())
            expansions.append({ phrase.trigger, phrase.replacement });
    m_expansions.setSources(std::move(expansions));
    emit phrasesChanged();
}
