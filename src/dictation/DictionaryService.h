#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "dictation/CompiledReplacements.h"
#include "dictation/DictionaryWord.h"

namespace platform {
class UserDefaults;
}

// Keeps the user's custom vocabulary and applies its corrections to dictated text.
class DictionaryService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<DictionaryWord> words READ words WRITE setWords NOTIFY wordsChanged)
public:
    static inline const QString storageKey = QStringLiteral("customVocabulary");

    explicit DictionaryService(platform::UserDefaults& store, QObject* parent = nullptr);
    static DictionaryService& shared();

    const QList<DictionaryWord>& words() const { return m_words; }
    // For pages that edit the list directly; they save it themselves.
    void setWords(const QList<DictionaryWord>& words);
    QList<DictionaryWord> words(WordCategory category) const;

    void load();
    // False when the list could not be written; the stored one is then unchanged.
    bool save();
    // Saves on the store's writer thread: the page stays responsive with a long list. The
    // writes keep their order; a failure reaches the save-failure notice.
    void saveLater();
    void addWord(
        const QString& word, const std::optional<QString>& soundsLike, WordCategory category);
    void updateWord(const DictionaryWord& entry);
    void toggleWord(const DictionaryWord& entry);

    QString applyCorrections(const QString& text) const;
    // From now on the corrections are compiled on a worker, now and after every change.
    void compileInBackground();

signals:
    void wordsChanged();

private:
    void listChanged();

    platform::UserDefaults& m_store;
    QList<DictionaryWord> m_words;
    // Compiled once per list, not per transcript.
    mutable CompiledReplacements m_corrections;
};
