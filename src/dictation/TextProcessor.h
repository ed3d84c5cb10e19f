#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include "settings/SettingsEnums.h"

class DictionaryService;
class QuickPhrasesService;
class UserSettings;

// Turns a raw transcript into the text that is delivered: vocabulary, shortcuts, fillers,
// grammar rules, letter case, writing style, spacing. Fixed tables, no state between calls.
class TextProcessor
{
public:
    struct GrammarRule
    {
        QString pattern;
        // "$1" stands for the pattern's first group.
        QString replacement;
        QRegularExpression::PatternOptions options;
    };

    TextProcessor(DictionaryService& dictionary, QuickPhrasesService& phrases);
    static TextProcessor& shared();

    // Compiles the fixed patterns now instead of in the first dictation; any thread, and a
    // dictation that needs them meanwhile waits for them. Start-up calls it off the UI thread.
    static void compilePatterns();
    // After launch: the fixed patterns and the user's vocabulary and shortcuts compiled on a
    // worker, the user's lists again after every change, so that no dictation compiles them
    // between its result and its paste.
    void compileInBackground();

    static const QSet<QString>& fillerWords();
    static const QStringList& fillerPhrases();
    static const QList<GrammarRule>& grammarCorrections();

    // Main thread: reads the settings and the two stores.
    QString process(const QString& text, const UserSettings& settings) const;

    // These read only their arguments and the constant tables; any thread.
    static QString removeFillers(const QString& text);
    static QString applyGrammarCorrections(const QString& text);
    static QString capitalizeSentences(const QString& text);
    static QString applyWritingStyle(const QString& text, WritingStyle style);
    static QString cleanupSpacing(const QString& text);
    static QString ensureTerminalPunctuation(const QString& text);
    // The local improvement rules: all grammar rules, spacing, sentence case and a final
    // period, whatever the settings say.
    static QString applyLocalImprovementRules(const QString& text);

private:
    DictionaryService& m_dictionary;
    QuickPhrasesService& m_phrases;
};
