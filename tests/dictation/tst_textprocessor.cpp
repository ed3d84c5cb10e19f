/*
 * Data-driven Qt tests for the dictation text steps. Each `_data` slot fills named columns with
 * rows, and the slot of the same name fetches them and compares one `TextProcessor` call with the
 * expected text. One test builds random text from a fixed word pool and checks that
 * `replaceInOrder` and `applyGrammarCorrections` give the same result as running every pattern in
 * turn. Other tests check that dictionary entries and quick phrases apply in list order. The last
 * test runs the whole `process` pipeline with `UserSettings`, a dictionary and phrases kept in a
 * temporary directory. The helpers return static lists that are built once and shared by all runs.
 */
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "dictation/TextPatterns.h"
#include "dictation/TextProcessor.h"
#include "settings/UserSettings.h"
#include "platform/UserDefaults.h"
#include "support/MemorySecretStore.h"

namespace {

// Every pattern over the whole text, in order: what the quick path must reproduce exactly.
QString replaceEveryPattern(const QString& text, const QList<textpatterns::Replacement>& list)
{
    // Each item works on the previous item's output, so an entry can rewrite what an earlier entry
    // produced. `isTemplate` picks template substitution for compiled rules and plain substitution
    // for literals.
    QString result = text;
    for (const auto& item : list)
        result = item.isTemplate
            ? textpatterns::replaceWithTemplate(result, item.pattern, item.replacement)
            : textpatterns::replaceLiteral(result, item.pattern, item.replacement);
    return result;
}

// Literals whose case-insensitive matches go beyond ASCII, and a chain in which an entry's
// output is a later entry's input.
const QList<std::pair<QString, QString>>& trickyEntries()
{
    // A function-local static is built on the first call and then returned by reference, so the
    // 3000 random runs do not rebuild the list. Because `alpha`, `beta` and `gamma ray` come in
    // this order, text like "alpha ray" can pass through three entries in a row.
    static const QList<std::pair<QString, QString>> entries {
        { QStringLiteral("straße"), QStringLiteral("Street") },
        { QStringLiteral("kelvin"), QStringLiteral("K") },
        { QStringLiteral("σοφος"), QStringLiteral("wise") },
        { QStringLiteral("ǆungla"), QStringLiteral("jungle") },
        { QStringLiteral("istanbul"), QStringLiteral("Istanbul") },
        { QStringLiteral("ıi"), QStringLiteral("dotless") },
        { QStringLiteral("\U00010428\U00010429"), QStringLiteral("deseret") },
        { QStringLiteral("c++"), QStringLiteral("C plus plus") },
        { QStringLiteral("alpha"), QStringLiteral("beta") },
        { QStringLiteral("beta"), QStringLiteral("gamma") },
        { QStringLiteral("gamma ray"), QStringLiteral("light") },
        { QStringLiteral("e"), QStringLiteral("E") },
        // U+0345 is no word character but matches iota, a letter, when case is ignored.
        { QStringLiteral("ab\u0345"), QStringLiteral("iota") },
        { QStringLiteral("\u0399x"), QStringLiteral("iota x") },
        { QStringLiteral("#tag"), QStringLiteral("tag") },
        { QStringLiteral("x_y 2"), QStringLiteral("xy2") },
    };
    // The caller builds whole-word replacements from these pairs in this order, so the order here
    // is the order the chain is applied.
    return entries;
}

// The pool holds case and spelling variants of the entry literals: STRASSE against ß, the Kelvin
// sign U+212A, final and medial sigma, the three forms of the dž digraph, dotted and dotless I,
// and Deseret capitals outside the BMP. It also holds words the grammar rules act on (dont, i,
// lets, ill be, gonna), filler-like words, a lone period and a double space.
const QStringList& trickyWords()
{
    static const QStringList words { QStringLiteral("STRASSE"), QStringLiteral("STRAẞE"),
        QStringLiteral("Straße"), QStringLiteral("\u212Aelvin"), QStringLiteral("KELVIN"),
        QStringLiteral("ΣΟΦΟΣ"), QStringLiteral("σοφοσ"), QStringLiteral("σοφος"),
        QStringLiteral("ǄUNGLA"), QStringLiteral("ǅungla"), QStringLiteral("İSTANBUL"),
        QStringLiteral("İstanbul"), QStringLiteral("ISTANBUL"), QStringLiteral("Iİ"),
        QStringLiteral("ıI"), QStringLiteral("\U00010400\U00010401"), QStringLiteral("C++"),
        QStringLiteral("Alpha"), QStringLiteral("BETA"), QStringLiteral("ray"), QStringLiteral("E"),
        QStringLiteral("é"), QStringLiteral("the"), QStringLiteral("dont"), QStringLiteral("i"),
        QStringLiteral("lets"), QStringLiteral("go"), QStringLiteral("ill"), QStringLiteral("be"),
        QStringLiteral("DONT"), QStringLiteral("gonna"), QStringLiteral("um,"),
        QStringLiteral("you"), QStringLiteral("know"), QStringLiteral("."), QStringLiteral("  ") };
    return words;
}

// `bounded(n)` returns a value in [0, n). The `qsizetype` cast selects the overload that matches
// the list's size type. Joining with single spaces means the `"  "` word produces runs of three
// spaces.
QString randomText(QRandomGenerator& random, int words)
{
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << trickyWords()[random.bounded(qsizetype(trickyWords().size()))];
    return out.join(u' ');
}

} // namespace

// Qt Test runs each private slot as a test. A slot named X_data supplies the rows for slot X.
class TestTextProcessor : public QObject
{
    Q_OBJECT
private slots:
    // Patterns are skipped where their literal cannot occur; the results must be those of
    // running every pattern, whatever the case rules of the script.
    void skippedPatternsChangeNoResult()
    {
        // Each pair becomes a whole-word replacement, giving the same list for both the quick path
        // and the reference path.
        QList<textpatterns::Replacement> entries;
        for (const auto& [literal, word] : trickyEntries())
            entries << textpatterns::wholeWordReplacement(literal, word);
        // Grammar rules are compiled into replacements with the template flag set, so
        // `replaceEveryPattern` runs them through `replaceWithTemplate`, just as a full pass over
        // every rule would.
        QList<textpatterns::Replacement> grammar;
        for (const auto& rule : TextProcessor::grammarCorrections())
            grammar << textpatterns::Replacement {
                textpatterns::compile(rule.pattern, rule.options), QString(), rule.replacement, true
            };

        // A fixed seed makes every run draw the same texts, so a failing case can be reproduced.
        QRandomGenerator random(20261212);
        for (int run = 0; run < 3000; ++run) {
            // `1 + run % 12` cycles the text length through 1 to 12 words. For example, run 13
            // gives 2 words and run 11 gives 12.
            const QString text = randomText(random, 1 + run % 12);
            QCOMPARE(
                textpatterns::replaceInOrder(text, entries), replaceEveryPattern(text, entries));
            QCOMPARE(
                TextProcessor::applyGrammarCorrections(text), replaceEveryPattern(text, grammar));
        }
        // Each of the tricky pairs on its own, so that a failure names it.
        for (const QString& word : trickyWords())
            QCOMPARE(
                textpatterns::replaceInOrder(word, entries), replaceEveryPattern(word, entries));
    }

    // Both stores share one `UserDefaults`, which is backed by a temporary directory that is
    // removed when the test ends.
    void storesKeepListOrder()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        DictionaryService dictionary(store);
        // The second entry corrects the first one's output; a case-folded search must see the
        // text as it is after the first.
        dictionary.addWord("Beta", QString("alpha"), WordCategory::other);
        // In `addWord` the first argument is the written form and the second is the spoken text it
        // replaces. Here "Beta" replaces "alpha", then "Gamma" replaces "beta".
        dictionary.addWord("Gamma", QString("beta"), WordCategory::other);
        // "ALPHA only" becomes "Beta only" through the first entry, and then "Gamma only" through
        // the second. This only works if the second entry sees the first one's output.
        QCOMPARE(dictionary.applyCorrections("ALPHA only"), QString("Gamma only"));
        // Adding a third entry whose literal does not occur must leave unrelated text exactly as
        // it was.
        dictionary.addWord("Delta", QString("zeta"), WordCategory::other);
        QCOMPARE(dictionary.applyCorrections("no match at all"), QString("no match at all"));

        QuickPhrasesService phrases(store);
        QuickPhrase first;
        first.id = QUuid::createUuid();
        first.trigger = "sig";
        first.replacement = "best regards name";
        QuickPhrase second;
        second.id = QUuid::createUuid();
        second.trigger = "NAME";
        second.replacement = "Ana";
        // The order here matters: "Sig" expands to "best regards name", and only then does the
        // second phrase, whose trigger is "NAME" in another case, turn "name" into "Ana".
        phrases.setPhrases({ first, second });
        QCOMPARE(phrases.expand("Sig"), QString("best regards Ana"));
    }

    void removeFillers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // after the spacing clean-up

        // Each filler word between two kept words; multi-word ones before their parts.
        const QStringList all = TextProcessor::fillerWords().values();
        QStringList spoken { QStringLiteral("start") };
        QStringList kept { QStringLiteral("start") };
        for (const auto& word : all) {
            spoken << word << QStringLiteral("x");
            kept << QStringLiteral("x");
        }
        QTest::newRow("every filler word") << spoken.join(u' ') << kept.join(u' ');
        // Each multi-word phrase sits between single letters. All of them must vanish whole,
        // leaving only the letters.
        QTest::newRow("every filler phrase")
            << "a you know what i mean b if you know what i mean c you know d i mean e kind of "
               "like f sort of like g or something like that h or whatever i and stuff j and "
               "things like that k"
            << "a b c d e f g h i j k";
        // If "you know" were removed first, "what i mean" would be left over. The row expects the
        // whole phrase to go in one piece.
        QTest::newRow("longer phrase before its part") << "so you know what i mean right"
                                                       << "so right";
        // The comma after "um" is removed with it, while the comma after "Paris" and the capitals
        // stay.
        QTest::newRow("case kept, comma taken") << "We met Anna in Paris, um, on Monday"
                                                << "We met Anna in Paris, on Monday";
        // "like" is removed wherever it appears as a word, even when it is a verb.
        QTest::newRow("like as a verb") << "I like it"
                                        << "I it";
        QTest::newRow("phrase leaves its comma") << "it was kind of like, big"
                                                 << "it was, big";
        // Fillers must match whole words only, so "umbrella" and "summer" keep their letters.
        QTest::newRow("not inside words") << "umbrella and summer"
                                          << "umbrella and summer";
        QTest::newRow("hmm goes whole") << "hmm okay"
                                        << "okay";
        // Both "Well" and "um," go, leaving only "okay".
        QTest::newRow("longest filler word first") << "Well um, okay"
                                                   << "okay";
        QTest::newRow("any letter case") << "UM, Basically we're LIKE done"
                                         << "we're done";
        // "í" counts as part of the word, so "Ahí" is treated as one whole word and stays.
        QTest::newRow("non-ASCII letter ends no word") << "Ahí está"
                                                       << "Ahí está";
        QTest::newRow("nothing to remove") << "plain text"
                                           << "plain text";
    }
    void removeFillers()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(TextProcessor::cleanupSpacing(TextProcessor::removeFillers(input)), expected);
    }

    // Without the clean-up: what is left around a removed filler.
    void removeFillersLeavesTheRest()
    {
        // Without the spacing clean-up, the space before the comma survives. `cleanupSpacing`
        // later turns this into "it was, big", as in the data row above.
        QCOMPARE(TextProcessor::removeFillers("it was kind of like, big"), QString("it was , big"));
        // The apostrophe ends the word, so "erm" is removed and "'s" stays.
        QCOMPARE(TextProcessor::removeFillers("erm's"), QString("'s"));
        // A following comma is taken with the filler, but a period is not.
        QCOMPARE(TextProcessor::removeFillers("Um. Go"), QString(". Go"));
        QCOMPARE(TextProcessor::removeFillers(""), QString(""));
    }

    void applyGrammarCorrections_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("i and dont") << "i dont know"
                                    << "I don't know";
        QTest::newRow("negations")
            << "cant wont didnt doesnt isnt arent wasnt werent havent hasnt wouldnt couldnt "
               "shouldnt"
            << "can't won't didn't doesn't isn't aren't wasn't weren't haven't hasn't wouldn't "
               "couldn't shouldn't";
        QTest::newRow("pronouns") << "im ive youre theyre thats whats heres theres"
                                  << "I'm I've you're they're that's what's here's there's";
        QTest::newRow("spoken forms") << "gonna wanna gotta kinda sorta coulda woulda shoulda"
                                      << "going to want to got to kind of sort of could have "
                                         "would have should have";
        // Replacements keep their own case whatever the input case: "DONT" becomes "don't", not
        // "DON'T".
        QTest::newRow("replacement in its own case") << "DONT Im"
                                                     << "don't I'm";
        // "lets" becomes "let's" only before a verb on the rule's list. The next two rows show
        // runs of spaces still count as one gap, while "eat" is not on the list.
        QTest::newRow("lets with a verb") << "lets go"
                                          << "let's go";
        QTest::newRow("lets after collapsed spaces") << "Lets   check this"
                                                     << "let's check this";
        QTest::newRow("lets without a listed verb") << "lets eat"
                                                    << "lets eat";
        QTest::newRow("ill alone") << "ill go"
                                   << "I'll go";
        QTest::newRow("ill be") << "ill be there"
                                << "ill be there";
        QTest::newRow("i before apostrophe") << "i think i'm fine"
                                             << "I think I'm fine";
        // A lone "i" is capitalized, but an "i" that starts a longer word such as "iPhone" is left
        // alone.
        QTest::newRow("i inside a word") << "it is in iPhone"
                                         << "it is in iPhone";
        QTest::newRow("repeated word") << "the the end"
                                       << "the end";
        // A repeat is found in any letter case, and the first form is kept, so "The the" becomes
        // "The".
        QTest::newRow("repeat in other case") << "The the end"
                                              << "The end";
        // A match uses up both words of a pair, and the scan goes on after it. The third "very"
        // has no partner, so one repeat is left.
        QTest::newRow("one pass only") << "very very very"
                                       << "very very";
        QTest::newRow("repeat of a non-ASCII word") << "über über alles"
                                                    << "über alles";
        // "the" followed by "theme" is no repeat, because the match must end at a word boundary.
        QTest::newRow("not a repeat across a word end") << "the theme"
                                                        << "the theme";
    }
    void applyGrammarCorrections()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(TextProcessor::applyGrammarCorrections(input), expected);
    }

    void capitalizeSentences_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three sentence ends") << "hello. world? yes! ok"
                                             << "Hello. World? Yes! Ok";
        // Any period starts a new sentence, even with no space after it, so the "g" in "e.g." is
        // capitalized.
        QTest::newRow("abbreviation") << "see e.g. this"
                                      << "See e.G. This";
        // The period inside "3.5" sets the sentence flag, and the digit "5" does not clear it, so
        // the next letter, in "is", is capitalized.
        QTest::newRow("decimal number") << "version 3.5 is out"
                                        << "Version 3.5 Is out";
        // Opening punctuation is skipped, and the first letter after it is capitalized.
        QTest::newRow("opening quotation mark") << "\"quoted\" start"
                                                << "\"Quoted\" start";
        // The flag set by "..." carries across "3" to the "a" of "apples". The same happens after
        // "4" for "more".
        QTest::newRow("flag crosses digits") << "...3 apples. 4 more"
                                             << "...3 Apples. 4 More";
        // Only a sentence's first letter changes: "World" keeps its case and "iPhone" becomes
        // "IPhone".
        QTest::newRow("other letters untouched") << "hello World. iPhone"
                                                 << "Hello World. IPhone";
        // The upper case of ß is the two letters "SS", so the text grows by one character.
        QTest::newRow("upper case grows") << "ßtraße. élan"
                                          << "SStraße. Élan";
        // "e" plus a combining accent forms one grapheme cluster. The base letter is capitalized
        // and the accent is kept.
        QTest::newRow("combining accent") << QString::fromUtf8("e\u0301cole. e\u0301te")
                                          << QString::fromUtf8("E\u0301cole. E\u0301te");
        // The ASCII run before the first other character goes without the boundary finder;
        // its last character may form one cluster with what follows.
        QTest::newRow("accent after an ASCII run")
            << QString::fromUtf8("done. e\u0301te") << QString::fromUtf8("Done. E\u0301te");
        // A period followed by a combining mark forms one cluster that is not a plain full stop,
        // so "next" stays lower case. The later ". " still starts a sentence.
        QTest::newRow("marked full stop ends no sentence") << QString::fromUtf8(
            "end.\u0301 next. e\u0301") << QString::fromUtf8("End.\u0301 next. E\u0301");
        // Both CRLF and LF after a period start a new sentence.
        QTest::newRow("line ends") << "one.\r\ntwo.\nthree"
                                   << "One.\r\nTwo.\nThree";
        // U+10428 is stored as a surrogate pair. Capitalizing it gives U+10400, also a pair, so
        // the case mapping must work on whole code points.
        QTest::newRow("letter outside the BMP")
            << QString::fromUtf8("\U00010428 x") << QString::fromUtf8("\U00010400 x");
        QTest::newRow("empty") << ""
                               << "";
    }
    void capitalizeSentences()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(TextProcessor::capitalizeSentences(input), expected);
    }

    void applyWritingStyle_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<WritingStyle>("style");
        QTest::addColumn<QString>("expected");
        // Casual style removes one final period, but only when it is the last character. It keeps
        // "?"-led and space-ended texts as they are, and turns "..." into "..".
        QTest::newRow("casual drops the period")
            << "See you tomorrow." << WritingStyle::casual << "See you tomorrow";
        QTest::newRow("casual keeps it after a question")
            << "Done? Yes." << WritingStyle::casual << "Done? Yes.";
        QTest::newRow("casual drops one") << "Wait..." << WritingStyle::casual << "Wait..";
        QTest::newRow("casual needs the period last")
            << "Ends here. " << WritingStyle::casual << "Ends here. ";
        // Very casual style removes every trailing period, but only when a period is the last
        // character, as the newline row shows.
        QTest::newRow("very casual drops all")
            << "see you..." << WritingStyle::veryCasual << "see you";
        QTest::newRow("very casual needs the period last") << "end.\n"
                                                           << WritingStyle::veryCasual << "end.\n";
        // The other styles leave "Hi..." unchanged. `rawValue(style)` names each row, so each
        // style gets a distinct row name.
        for (const auto style : { WritingStyle::verbatim, WritingStyle::clean,
                 WritingStyle::professional, WritingStyle::formal, WritingStyle::technical })
            QTest::newRow(qPrintable(rawValue(style))) << "Hi..." << style << "Hi...";
    }
    void applyWritingStyle()
    {
        QFETCH(QString, input);
        QFETCH(WritingStyle, style);
        QFETCH(QString, expected);
        QCOMPARE(TextProcessor::applyWritingStyle(input, style), expected);
    }

    void cleanupSpacing_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Spaces before any of the six marks , . ! ? : ; are removed, and runs of whitespace
        // become one space. For example, "Hello  ,  world !" becomes "Hello, world!".
        QTest::newRow("spaces around punctuation") << "Hello  ,  world !"
                                                   << "Hello, world!";
        // Two line breaks form a run of whitespace, so they collapse to one space.
        QTest::newRow("paragraph break") << "one.\n\ntwo"
                                         << "one. two";
        QTest::newRow("six marks") << "a , b . c ! d ? e : f ; g"
                                   << "a, b. c! d? e: f; g";
        // A single tab or a single line break is not a run, so it stays as it is.
        QTest::newRow("single tab and line break stay") << "a\tb\nc"
                                                        << "a\tb\nc";
        QTest::newRow("ends trimmed") << " \n x \t"
                                      << "x";
        // No-break spaces count as whitespace, so a run of them becomes one plain space.
        QTest::newRow("no-break spaces") << QString::fromUtf8("a\u00a0\u00a0b") << "a b";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cleanupSpacing()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(TextProcessor::cleanupSpacing(input), expected);
    }

    void ensureTerminalPunctuation_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // A period is added unless the text already ends in punctuation. Commas, closing quotes,
        // closing brackets and the em dash all count.
        QTest::newRow("plain") << "Hello"
                               << "Hello.";
        QTest::newRow("exclamation") << "Hello!"
                                     << "Hello!";
        QTest::newRow("comma") << "Hello,"
                               << "Hello,";
        // Blanks are trimmed before the check, so the period goes right after "Hello".
        QTest::newRow("blanks around") << "  Hello  "
                                       << "Hello.";
        QTest::newRow("closing quote") << "Say \"hi\""
                                       << "Say \"hi\"";
        QTest::newRow("closing bracket") << "(aside)"
                                         << "(aside)";
        QTest::newRow("dash") << QString::fromUtf8("wait\u2014") << QString::fromUtf8("wait\u2014");
        // An emoji is not punctuation, so a period follows it.
        QTest::newRow("emoji is no punctuation")
            << QString::fromUtf8("smile \U0001F642") << QString::fromUtf8("smile \U0001F642.");
        QTest::newRow("empty") << ""
                               << "";
        // Text that trims to nothing stays empty and gets no period.
        QTest::newRow("blanks only") << " \n "
                                     << "";
    }
    void ensureTerminalPunctuation()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(TextProcessor::ensureTerminalPunctuation(input), expected);
    }

    void localImprovementRules_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The rules run grammar, then spacing, then capitalization, then the final period, so
        // "lets" becomes "let's" and then "Let's", and "do ." becomes "do.".
        QTest::newRow("grammar, spacing, case, period") << "i dont know  what to do .  lets see"
                                                        << "I don't know what to do. Let's see.";
        QTest::newRow("already clean") << "Hello world!"
                                       << "Hello world!";
        // The repeat is removed first, then the sentence is capitalized and a period is added.
        QTest::newRow("repeat") << "the the end"
                                << "The end.";
        QTest::newRow("blanks only") << "   "
                                     << "";
    }
    void localImprovementRules()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(TextProcessor::applyLocalImprovementRules(input), expected);
    }

    void process_data()
    {
        QTest::addColumn<bool>("fillers");
        QTest::addColumn<bool>("grammar");
        QTest::addColumn<bool>("capitalize");
        QTest::addColumn<WritingStyle>("style");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const auto clean = WritingStyle::clean;

        // The default switches remove fillers, capitalize and add one trailing space. No final
        // period is added.
        QTest::newRow("defaults") << true << false << true << clean << true
                                  << "um so I think we should go"
                                  << "So I think we should go ";
        // The dictionary turns "f y i" into "fyi" before the quick phrases run. The phrase step
        // then expands it, which shows the vocabulary output reaches the shortcuts.
        QTest::newRow("vocabulary before shortcuts")
            << true << false << true << clean << true << "f y i the meeting moved"
            << "For your information the meeting moved ";
        // The period after "Um" stays in place, and only the trailing space is added.
        QTest::newRow("filler before a period")
            << true << false << true << clean << true << "Um. Let's go."
            << ". Let's go. ";
        QTest::newRow("grammar then case")
            << true << true << true << clean << true << "i dont know. lets go"
            << "I don't know. Let's go ";
        QTest::newRow("grammar off") << true << false << true << clean << true << "i dont"
                                     << "I dont ";
        // Even verbatim style removes fillers, tidies spacing and capitalizes.
        QTest::newRow("verbatim still cleans")
            << true << false << true << WritingStyle::verbatim << true << "um hello  world ."
            << "Hello world. ";
        // Very casual style lowers the whole text even when capitalizing is on, and it removes the
        // trailing "...".
        QTest::newRow("very casual lowers whatever the case setting")
            << true << false << true << WritingStyle::veryCasual << true
            << "Hello World. See You..."
            << "hello world. see you ";
        QTest::newRow("casual") << true << false << true << WritingStyle::casual << true
                                << "see you tomorrow."
                                << "See you tomorrow ";
        // The filler is removed first, leaving "tomorrow. " with a trailing space. So when the
        // casual rule runs, the period is not last and is kept. Trimming happens only later.
        QTest::newRow("style rule before spacing")
            << true << false << true << WritingStyle::casual << false << "see you tomorrow. um"
            << "See you tomorrow.";
        // With every switch off, spacing is still cleaned, while "um" and the lower case stay.
        QTest::newRow("switches off")
            << false << false << false << clean << false << "um  hello , there"
            << "um hello, there";
        // Trailing blanks are trimmed first, and exactly one space is added after that.
        QTest::newRow("one trailing space only")
            << true << false << true << clean << true << "hello \n "
            << "Hello ";
        // Text that is empty, or becomes empty once its fillers are removed, gets no trailing
        // space.
        QTest::newRow("no trailing space on empty") << true << false << true << clean << true << ""
                                                    << "";
        QTest::newRow("nothing left but a filler")
            << true << false << true << clean << true << "um, uh"
            << "";
    }
    void process()
    {
        QFETCH(bool, fillers);
        QFETCH(bool, grammar);
        QFETCH(bool, capitalize);
        QFETCH(WritingStyle, style);
        QFETCH(bool, trailing);
        QFETCH(QString, input);
        QFETCH(QString, expected);

        // A fresh temporary directory for each row keeps settings and dictionary entries from
        // carrying over between rows.
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        MemorySecretStore secrets;
        UserSettings settings(store, secrets);
        settings.setRemoveFillersWords(fillers);
        settings.setEnableGrammarCorrection(grammar);
        settings.setCapitalizeSentences(capitalize);
        settings.setWritingStyle(style);
        settings.setAddTrailingSpace(trailing);
        DictionaryService dictionary(store);
        // The spoken "f y i" maps to "fyi", which the built-in shortcuts of the phrase service
        // expand in the "vocabulary before shortcuts" row.
        dictionary.addWord("fyi", QString("f y i"), WordCategory::other);
        QuickPhrasesService phrases(store); // the built-in shortcuts
        // `process` is called on a const processor, so it reads settings, the dictionary and
        // phrases without changing them.
        const TextProcessor processor(dictionary, phrases);

        QCOMPARE(processor.process(input, settings), expected);
    }
};

// The main function runs without a GUI application. The moc include after it is needed because the
// class with `Q_OBJECT` is defined in this source file.
QTEST_GUILESS_MAIN(TestTextProcessor)
#include "tst_textprocessor.moc"
