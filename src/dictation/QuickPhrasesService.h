#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "dictation/CompiledReplacements.h"
#include "dictation/QuickPhrase.h"

namespace platform {
class UserDefaults;
}

// Keeps the user's text shortcuts and expands them in dictated text.
class QuickPhrasesService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<QuickPhrase> phrases READ phrases WRITE setPhrases NOTIFY phrasesChanged)
public:
    static inline const QString storageKey = QStringLiteral("quickPhrases");

    // Loads the stored list; an empty or unreadable one is replaced by the built-in shortcuts.
    explicit QuickPhrasesService(platform::UserDefaults& store, QObject* parent = nullptr);
    static QuickPhrasesService& shared();

    const QList<QuickPhrase>& phrases() const { return m_phrases; }
    // For pages that edit the list directly; they save it themselves.
    void setPhrases(const QList<QuickPhrase>& phrases);

    void load();
    // False when the list could not be written; the stored one is then unchanged.
    bool save();
    // Saves on the store's writer thread: the page stays responsive with a long list. The
    // writes keep their order; a failure reaches the save-failure notice.
    void saveLater();
    void loadSamples();
    void addPhrase(
        const QString& trigger, const QString& replacement, const std::optional<QString>& category);
    void updatePhrase(const QuickPhrase& phrase);
    void togglePhrase(const QuickPhrase& phrase);

    QString expand(const QString& text) const;
    // From now on the shortcuts are compiled on a worker, now and after every change.
    void compileInBackground();

signals:
    void phrasesChanged();

private:
    void listChanged();

    platform::UserDefaults& m_store;
    QList<QuickPhrase> m_phrases;
    // Compiled once per list, not per transcript.
    mutable CompiledReplacements m_expansions;
};
