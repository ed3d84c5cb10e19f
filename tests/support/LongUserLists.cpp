/*
 * Builds long synthetic user lists for tests, each entry numbered and given a fresh random id.
 */
#include "support/LongUserLists.h"

#include <QUuid>

namespace longlists {

QList<DictionaryWord> vocabulary(int count)
{
    QList<DictionaryWord> words;
    // A count of zero or less gives an empty list; the index appears on both sides of an entry, so
    // entry 3 is "Term3" for "zorbel 3".
    for (int i = 0; i < count; ++i) {
        DictionaryWord entry;
        entry.id = QUuid::createUuid();
        entry.word = QStringLiteral("Term%1").arg(i);
        entry.soundsLike = QStringLiteral("zorbel %1").arg(i);
        entry.isCorrection = true;
        words << entry;
    }
    return words;
}

QList<QuickPhrase> shortcuts(int count)
{
    QList<QuickPhrase> phrases;
    for (int i = 0; i < count; ++i) {
        QuickPhrase phrase;
        phrase.id = QUuid::createUuid();
        phrase.trigger = QStringLiteral("shortcut%1").arg(i);
        phrase.replacement = QStringLiteral("Expanded text number %1").arg(i);
        phrases << phrase;
    }
    return phrases;
}

} // namespace longlists
