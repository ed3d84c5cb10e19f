#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "dictation/CompiledReplacements.h"
#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "dictation/TextPatterns.h"
#include "dictation/TextProcessor.h"
#include "platform/UserDefaults.h"
#include "settings/UserSettings.h"
#include "support/LongUserLists.h"
#include "support/MemorySecretStore.h"

namespace {

// A user's lists as long as a real one: 200 vocabulary corrections, 50 text shortcuts.
struct UserLists
{
    QTemporaryDir dir;
    platform::UserDefaults store { dir.path() };
    MemorySecretStore secrets;
    UserSettings settings { store, secrets };
    DictionaryService dictionary { store };
    QuickPhrasesService phrases { store };

    UserLists()
    {
        settings.setRemoveFillersWords(true);
        settings.setEnableGrammarCorrection(true);
        settings.setCapitalizeSentences(true);
        settings.setWritingStyle(WritingStyle::clean);
        settings.setAddTrailingSpace(false);
        dictionary.setWords(longlists::vocabulary());
        phrases.setPhrases(longlists::shortcuts());
    }
};

bool compilesDone()
{
    // A hang guard only.
    return CompiledReplacements::pool().waitForDone(60000);
}

} // namespace

// Between a dictation's result and its paste nothing is compiled: the clean-up's fixed patterns
// and the user's vocabulary and shortcuts are compiled on a worker after launch, the user's
// lists again after every change. Counted, not timed: compiledOnThisThread() counts the
// patterns made on the dictation's own thread.
class TestTextProcessorWarmUp : public QObject
{
    Q_OBJECT
private slots:
    // First: the fixed patterns are compiled once per process, and only the first process()
    // of the process can show who compiled them.
    void firstDictationCompilesNothing()
    {
        UserLists lists;
        TextProcessor processor(lists.dictionary, lists.phrases);
        processor.compileInBackground();
        QVERIFY(compilesDone());

        const int before = textpatterns::compiledOnThisThread();
        QCOMPARE(processor.process("um so i dont think zorbel 7 is shortcut3", lists.settings),
            QStringLiteral("So I don't think Term7 is Expanded text number 3"));
        QCOMPARE(TextProcessor::applyLocalImprovementRules("its ready dont wait"),
            QStringLiteral("Its ready don't wait."));
        QCOMPARE(textpatterns::compiledOnThisThread() - before, 0);
    }

    // Edits on the pages are compiled on the worker too, and the next dictation uses them.
    void changedListsCompileOffTheDictationsThread()
    {
        UserLists lists;
        TextProcessor processor(lists.dictionary, lists.phrases);
        processor.compileInBackground();
        QVERIFY(compilesDone());

        lists.dictionary.addWord("Quillmar", QString("quill mar"), WordCategory::brand);
        lists.phrases.togglePhrase(lists.phrases.phrases().at(3));
        lists.phrases.addPhrase("sig", "Best regards", std::nullopt);
        QVERIFY(compilesDone());

        const int before = textpatterns::compiledOnThisThread();
        QCOMPARE(processor.process("quill mar says shortcut3 sig", lists.settings),
            QStringLiteral("Quillmar says shortcut3 Best regards"));
        QCOMPARE(textpatterns::compiledOnThisThread() - before, 0);
    }

    // A dictation that comes while the worker still compiles waits for it: it never uses the
    // list before the change, nor a list compiled for an older change.
    void dictationDuringACompileUsesTheNewList()
    {
        UserLists lists;
        lists.dictionary.compileInBackground();
        lists.phrases.compileInBackground();
        QList<DictionaryWord> words = lists.dictionary.words();
        for (int round = 0; round < 20; ++round) {
            const QString word = QStringLiteral("Round%1").arg(round);
            words[150].word = word;
            lists.dictionary.setWords(words);
            QCOMPARE(lists.dictionary.applyCorrections("zorbel 150"), word);

            QList<QuickPhrase> shortcuts = lists.phrases.phrases();
            shortcuts[40].isEnabled = round % 2 == 0;
            lists.phrases.setPhrases(shortcuts);
            QCOMPARE(lists.phrases.expand("shortcut40"),
                round % 2 == 0 ? QStringLiteral("Expanded text number 40")
                               : QStringLiteral("shortcut40"));
        }
        QVERIFY(compilesDone());
    }
};

QTEST_GUILESS_MAIN(TestTextProcessorWarmUp)
#include "tst_textprocessor_warmup.moc"
