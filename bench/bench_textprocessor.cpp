// Times TextProcessor::process on a realistic 1,000-word dictation (400 distinct words, 20
// vocabulary hits) with 200 vocabulary entries and 50 text shortcuts, every switch on, and prints
// microseconds per call. With --precompiled the fixed patterns, the vocabulary and the
// shortcuts are compiled on a worker first, as the app does after launch.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>

#include "dictation/CompiledReplacements.h"
#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "dictation/TextProcessor.h"
#include "settings/UserSettings.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

namespace {

// The key is never needed here: the store never answers.
class NoSecrets : public platform::SecretStore
{
public:
    void read(const QString&, ReadCallback) override { }
    void write(const QString&, const QString&, DoneCallback) override { }
    void remove(const QString&, DoneCallback) override { }
};

// A made-up word of two to four syllables; the same seed gives the same words.
QString madeUpWord(QRandomGenerator& random)
{
    static const QStringList syllables { "ka", "lo", "ri", "men", "tor", "sa", "vel", "di", "pra",
        "nu", "ost", "gre", "fi", "dan", "bel", "qui", "ro", "tes", "mar", "lin", "co", "spe" };
    QString word;
    for (int i = 0, n = 2 + int(random.bounded(3)); i < n; ++i)
        word += syllables[random.bounded(qsizetype(syllables.size()))];
    return word;
}

// A 1,000-word dictation with a realistic spread: 400 distinct words, the common ones often
// (a Zipf-like draw), fillers now and then, a sentence end every 8-16 words, and 20 words
// the vocabulary corrects, each a different entry.
QString dictation(const QStringList& vocabularyHits, QRandomGenerator& random)
{
    static const QStringList common { "the", "meeting", "is", "moved", "to", "friday", "and", "we",
        "should", "check", "budget", "numbers", "before", "then", "i", "think", "dont", "lets",
        "go", "with", "plan", "because", "team", "needs", "more", "time", "for", "review", "so",
        "that", "everyone", "agrees", "on", "next", "steps", "im", "sure", "it", "will", "work",
        "gonna", "a", "of", "in", "you", "this", "have", "be", "not", "are" };
    static const QStringList fillers { "um", "uh", "like", "you know", "basically", "kind of like",
        "the the" };
    constexpr int kWords = 1000, kDistinct = 400, kFillers = 40;
    QStringList chosenFillers;
    int fillerWords = 0;
    for (int i = 0; i < kFillers; ++i) {
        chosenFillers << fillers[random.bounded(qsizetype(fillers.size()))];
        fillerWords += int(chosenFillers.last().count(u' ')) + 1;
    }
    // The distinct words of the whole text: the drawn ones, the fillers' and the hits.
    QSet<QString> seen(vocabularyHits.begin(), vocabularyHits.end());
    for (const QString& filler : chosenFillers)
        for (const QString& part : filler.split(u' '))
            seen.insert(part);
    QStringList distinct;
    for (const QString& word : common) {
        distinct << word;
        seen.insert(word);
    }
    while (seen.size() < kDistinct) {
        const QString word = madeUpWord(random);
        if (seen.contains(word)) continue;
        seen.insert(word);
        distinct << word;
    }
    // Every drawn word once, the rest by rank (weight 1 / rank).
    QStringList words = distinct;
    std::vector<double> cumulative;
    double total = 0;
    for (int rank = 1; rank <= int(distinct.size()); ++rank)
        cumulative.push_back(total += 1.0 / rank);
    while (words.size() < kWords - fillerWords - vocabularyHits.size()) {
        const double at = random.generateDouble() * total;
        const auto rank = std::lower_bound(cumulative.begin(), cumulative.end(), at);
        words << distinct[int(rank - cumulative.begin())];
    }
    words << chosenFillers << vocabularyHits;
    std::shuffle(words.begin(), words.end(), std::mt19937(random.generate()));
    int untilEnd = 8 + int(random.bounded(9));
    for (QString& word : words) {
        if (--untilEnd > 0) continue;
        word += random.bounded(6) == 0 ? QStringLiteral("?") : QStringLiteral(".");
        untilEnd = 8 + int(random.bounded(9));
    }
    return words.join(u' ');
}

struct Figures
{
    double medianUs;
    double minUs;
    double meanUs;
};

Figures measure(int runs, const std::function<void()>& call)
{
    std::vector<double> us;
    us.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const auto end = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (const double v : us)
        sum += v;
    return { us[us.size() / 2], us.front(), sum / double(us.size()) };
}

void print(const char* what, const Figures& f)
{
    std::printf("%-34s median %9.1f us   min %9.1f us   mean %9.1f us\n", what, f.medianUs, f.minUs,
        f.meanUs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    platform::UserDefaults store(dir.path());
    NoSecrets secrets;
    UserSettings settings(store, secrets);
    settings.setRemoveFillersWords(true);
    settings.setEnableGrammarCorrection(true);
    settings.setCapitalizeSentences(true);
    settings.setWritingStyle(WritingStyle::casual);
    settings.setAddTrailingSpace(true);

    QRandomGenerator random(20260314);
    DictionaryService dictionary(store);
    QList<DictionaryWord> words;
    QStringList hits;
    for (int i = 0; i < 200; ++i) {
        DictionaryWord entry;
        entry.id = QUuid::createUuid();
        entry.word = QStringLiteral("Term%1").arg(i);
        entry.soundsLike = QStringLiteral("zo") + madeUpWord(random); // never a text word
        entry.category = WordCategory::technical;
        entry.isCorrection = true;
        if (i % 10 == 0) hits << *entry.soundsLike;
        words << entry;
    }
    dictionary.setWords(words);
    QuickPhrasesService phrases(store); // the ten built-in shortcuts
    QList<QuickPhrase> shortcuts = phrases.phrases();
    for (int i = 0; i < 40; ++i) {
        QuickPhrase phrase;
        phrase.id = QUuid::createUuid();
        phrase.trigger = QStringLiteral("shortcut%1").arg(i);
        phrase.replacement = QStringLiteral("Expanded text number %1").arg(i);
        shortcuts << phrase;
    }
    phrases.setPhrases(shortcuts);
    TextProcessor processor(dictionary, phrases);

    const QString text = dictation(hits, random);
    QStringList arguments = app.arguments().mid(1);
    // As the app starts: the fixed patterns compiled on a worker before the first dictation.
    const bool precompiled = arguments.removeAll(QStringLiteral("--precompiled")) > 0;
    const int runs = arguments.isEmpty() ? 200 : arguments.first().toInt();
    if (precompiled) {
        const auto start = std::chrono::steady_clock::now();
        processor.compileInBackground();
        CompiledReplacements::pool().waitForDone();
        std::printf("%-34s %9.1f us\n", "compiled on a worker",
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    QSet<QString> distinct;
    for (QString word : text.toLower().split(u' '))
        distinct.insert(word.remove(u'.').remove(u'?'));
    std::printf("TextProcessor::process: %lld characters, %lld words (%lld distinct), %lld "
                "vocabulary hits of %lld entries, %lld shortcuts, %d runs\n",
        qlonglong(text.size()), qlonglong(text.count(u' ') + 1), qlonglong(distinct.size()),
        qlonglong(hits.size()), qlonglong(dictionary.words().size()),
        qlonglong(phrases.phrases().size()), runs);

    // The first call compiles every pattern not compiled yet; later calls reuse them.
    const auto first = measure(1, [&] { processor.process(text, settings); });
    std::printf("%-34s %9.1f us\n",
        precompiled ? "first call (patterns ready)" : "first call (compiles patterns)",
        first.medianUs);
    print("process", measure(runs, [&] { processor.process(text, settings); }));

    // Where the time goes.
    print("  vocabulary corrections", measure(runs, [&] { dictionary.applyCorrections(text); }));
    print("  text shortcuts", measure(runs, [&] { phrases.expand(text); }));
    print("  filler removal", measure(runs, [&] { TextProcessor::removeFillers(text); }));
    print("  grammar rules", measure(runs, [&] { TextProcessor::applyGrammarCorrections(text); }));
    print("  sentence case", measure(runs, [&] { TextProcessor::capitalizeSentences(text); }));
    print("  spacing", measure(runs, [&] { TextProcessor::cleanupSpacing(text); }));
    return 0;
}
