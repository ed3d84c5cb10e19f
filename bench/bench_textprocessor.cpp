// Times TextProcessor::process on a 1,000-word dictation with 200 vocabulary entries and
// 50 text shortcuts, every switch on, and prints microseconds per call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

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

QString dictation(int words, QRandomGenerator& random)
{
    static const QStringList common { "the", "meeting", "is", "moved", "to", "friday", "and", "we",
        "should", "check", "budget", "numbers", "before", "then", "i", "think", "dont", "lets",
        "go", "with", "plan", "because", "team", "needs", "more", "time", "for", "review", "so",
        "that", "everyone", "agrees", "on", "next", "steps", "im", "sure", "it", "will", "work" };
    static const QStringList spice { "um", "uh", "like", "you know", "basically", "kind of like",
        "fyi", "asap", "brand7", "term42", "the the", "gonna" };
    QStringList out;
    int count = 0;
    while (count < words) {
        const bool extra = random.bounded(10) == 0;
        const QString word = extra ? spice[random.bounded(qsizetype(spice.size()))]
                                   : common[random.bounded(qsizetype(common.size()))];
        out << word;
        count += int(word.count(u' ')) + 1;
        if (random.bounded(12) == 0) out.last() += QStringLiteral(".");
    }
    return out.join(u' ');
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

    DictionaryService dictionary(store);
    QList<DictionaryWord> words;
    for (int i = 0; i < 200; ++i) {
        DictionaryWord entry;
        entry.id = QUuid::createUuid();
        entry.word = QStringLiteral("Term%1").arg(i);
        entry.soundsLike
            = i % 2 ? QStringLiteral("term%1").arg(i) : QStringLiteral("brand%1").arg(i / 2);
        entry.category = WordCategory::technical;
        entry.isCorrection = true;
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
    const TextProcessor processor(dictionary, phrases);

    QRandomGenerator random(20260314);
    const QString text = dictation(1000, random);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    std::printf("TextProcessor::process: %lld characters, 1000 words, %lld vocabulary entries, "
                "%lld shortcuts, %d runs\n",
        qlonglong(text.size()), qlonglong(dictionary.words().size()),
        qlonglong(phrases.phrases().size()), runs);

    // The first call compiles every pattern; later calls reuse them.
    const auto first = measure(1, [&] { processor.process(text, settings); });
    std::printf("%-34s %9.1f us\n", "first call (compiles patterns)", first.medianUs);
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
