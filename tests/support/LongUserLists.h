#pragma once

#include <QList>

#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"

// A user's lists as long as a real one's, none of whose words everyday speech says:
// vocabulary corrections "Term<i>" for "zorbel <i>", and text shortcuts "shortcut<i>" for
// "Expanded text number <i>".
namespace longlists {

constexpr int kVocabulary = 200;
constexpr int kShortcuts = 50;

QList<DictionaryWord> vocabulary(int count = kVocabulary);
QList<QuickPhrase> shortcuts(int count = kShortcuts);

} // namespace longlists
