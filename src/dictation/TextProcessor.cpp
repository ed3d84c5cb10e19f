/*
 * Turns a raw transcript into finished text. process() runs dictionary corrections and
 * quick-phrase expansion from the two injected services, then optional filler removal and grammar
 * fixes, then casing and the writing style's ending rules, and finally a spacing cleanup; each
 * step takes the previous step's output. The filler and grammar tables are compiled into regular
 * expressions once, in function-local statics, and applied through the word-filtered
 * replaceInOrder. compileInBackground() builds these statics on a pool worker and asks both
 * services to compile theirs.
 */
#include "dictation/TextProcessor.h"

#include <algorithm>

#include <QTextBoundaryFinder>
#include <QThreadPool>

#include "dictation/CompiledReplacements.h"
#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "dictation/TextPatterns.h"
#include "settings/UserSettings.h"

namespace {

constexpr auto kNone = QRegularExpression::NoPatternOption;
constexpr auto kCaseless = QRegularExpression::CaseInsensitiveOption;

// The whole word a pattern starts with (\bdont\b needs the word "dont"), when the pattern
// cannot match without it; empty otherwise.
QString requiredWord(const QString& pattern)
{
    // A top-level alternative could match without the leading word, so any '|' outside parentheses
    // gives no required word. Alternatives inside a group, as in the "ill" rule's look-ahead,
    // leave depth above zero and are allowed.
    int depth = 0;
    for (const QChar c : pattern) {
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        if (c == u'|' && depth == 0) return {};
    }
    if (!pattern.startsWith(QStringLiteral("\\b"))) return {};
    // Examples: "\bdont\b" gives "dont", "\blets\s+(go|...)" gives "lets", "\b(\w+)\s+\1\b" stops
    // at once (end == 2) and gives none, and "\s{2,}" gives none because it does not start with
    // \b.
    qsizetype end = 2;
    while (end < pattern.size()
        && ((pattern[end] >= u'a' && pattern[end] <= u'z')
            || (pattern[end] >= u'A' && pattern[end] <= u'Z')))
        ++end;
    // The word must end where the pattern says so (a letter followed by a quantifier or a
    // group would not).
    const QStringView rest = QStringView(pattern).sliced(end);
    if (end == 2
        || !(rest.isEmpty() || rest.startsWith(QStringLiteral("\\b"))
            || rest.startsWith(QStringLiteral("\\s"))))
        return {};
    // Case-folded because the word filter compares against the text's case-folded words.
    return pattern.mid(2, end - 2).toCaseFolded();
}

// Every pattern is compiled once for the life of the process.
const QList<textpatterns::Replacement>& compiledGrammar()
{
    // Built on first use; a function-local static is initialised once even when several threads
    // call this together. Rules whose pattern fails to compile are left out. Every rule is marked
    // as a template, so "$1" in a replacement stands for group 1.
    static const QList<textpatterns::Replacement> rules = [] {
        QList<textpatterns::Replacement> list;
        for (const auto& rule : TextProcessor::grammarCorrections()) {
            QRegularExpression re = textpatterns::compile(rule.pattern, rule.options);
            if (re.isValid())
                list.append({ std::move(re), requiredWord(rule.pattern), rule.replacement, true });
        }
        return list;
    }();
    return rules;
}

// Phrases longest first, ties in table order; then the words longest first, ties
// alphabetically, so that "well um" goes before "um" on every run.
const QList<textpatterns::Replacement>& compiledFillers()
{
    // Sort example: "if you know what i mean" (23 characters) runs before "you know what i mean",
    // so the longer phrase is removed whole. "um well" and "well um" have the same length, so the
    // alphabetical tie-break puts "um well" first. The words come from a QSet, whose order is not
    // fixed, which is why they are fully sorted.
    static const QList<textpatterns::Replacement> patterns = [] {
        QList<textpatterns::Replacement> list;
        QStringList phrases = TextProcessor::fillerPhrases();
        std::stable_sort(phrases.begin(), phrases.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (const auto& phrase : phrases)
            list.append(textpatterns::wholeWordReplacement(phrase, QString()));
        QStringList words = TextProcessor::fillerWords().values();
        std::sort(words.begin(), words.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
        // One comma directly after a filler word goes with it.
        for (const auto& word : words)
            list.append(
                textpatterns::wholeWordReplacement(word, QString(), QStringLiteral("[,]?")));
        // Drops any filler whose escaped pattern failed to compile, so that replaceInOrder only
        // sees usable patterns.
        list.removeIf(
            [](const textpatterns::Replacement& item) { return !item.pattern.isValid(); });
        return list;
    }();
    return patterns;
}

const QRegularExpression& multipleWhitespace()
{
    // Collapses runs of two or more whitespace characters, including line breaks, in
    // cleanupSpacing.
    static const QRegularExpression re = textpatterns::compile(QStringLiteral("\\s{2,}"), kNone);
    return re;
}

char32_t firstCodePoint(QStringView cluster)
{
    // 0 is neither a letter nor punctuation, so an empty cluster never triggers capitalisation or
    // counts as an ending.
    if (cluster.isEmpty()) return 0;
    if (cluster.size() > 1 && cluster[0].isHighSurrogate() && cluster[1].isLowSurrogate())
        return QChar::surrogateToUcs4(cluster[0], cluster[1]);
    return cluster[0].unicode();
}

// A Unicode alphabetic character: letters and letter numbers (Roman numerals).
bool isAlphabetic(char32_t c)
{
    // For example, U+2170 (small Roman numeral one) is in category Number_Letter and counts as
    // alphabetic.
    return QChar::isLetter(c) || QChar::category(c) == QChar::Number_Letter;
}

} // namespace

TextProcessor::TextProcessor(DictionaryService& dictionary, QuickPhrasesService& phrases)
    : m_dictionary(dictionary)
    , m_phrases(phrases)
{ }

TextProcessor& TextProcessor::shared()
{
    // Built from the two shared services on first call; the object is never deleted.
    static TextProcessor* processor
        = new TextProcessor(DictionaryService::shared(), QuickPhrasesService::shared());
    return *processor;
}

void TextProcessor::compilePatterns()
{
    compiledFillers();
    compiledGrammar();
    multipleWhitespace();
    // The first match also sets up the matcher's stack and the text-boundary tables.
    applyLocalImprovementRules(removeFillers(QStringLiteral("um so i dont think  its ready")));
}

void TextProcessor::compileInBackground()
{
    // The pool runs the warm-up on a worker, so the statics are built off the calling thread; both
    // services are then asked to compile their own lists.
    CompiledReplacements::pool().start(&TextProcessor::compilePatterns);
    m_dictionary.compileInBackground();
    m_phrases.compileInBackground();
}

const QSet<QString>& TextProcessor::fillerWords()
{
    static const QSet<QString> words {
        QStringLiteral("um"),
        QStringLiteral("uh"),
        QStringLiteral("er"),
        QStringLiteral("ah"),
        QStringLiteral("like"),
        QStringLiteral("you know"),
        QStringLiteral("i mean"),
        QStringLiteral("sort of"),
        QStringLiteral("kind of"),
        QStringLiteral("basically"),
        QStringLiteral("actually"),
        QStringLiteral("literally"),
        QStringLiteral("honestly"),
        QStringLiteral("so yeah"),
        QStringLiteral("yeah so"),
        QStringLiteral("right so"),
        QStringLiteral("well um"),
        QStringLiteral("um well"),
        QStringLiteral("erm"),
        QStringLiteral("hmm"),
        QStringLiteral("hm"),
        QStringLiteral("mm"),
        QStringLiteral("mhm"),
        QStringLiteral("uhm"),
        QStringLiteral("umm"),
    };
    return words;
}

const QStringList& TextProcessor::fillerPhrases()
{
    static const QStringList phrases {
        QStringLiteral("you know what i mean"),
        QStringLiteral("if you know what i mean"),
        QStringLiteral("you know"),
        QStringLiteral("i mean"),
        QStringLiteral("kind of like"),
        QStringLiteral("sort of like"),
        QStringLiteral("or something like that"),
        QStringLiteral("or whatever"),
        QStringLiteral("and stuff"),
        QStringLiteral("and things like that"),
    };
    return phrases;
}

const QList<TextProcessor::GrammarRule>& TextProcessor::grammarCorrections()
{
    static const QList<GrammarRule> rules {
        { QStringLiteral("\\s{2,}"), QStringLiteral(" "), kNone },
        { QStringLiteral("\\bi\\b"), QStringLiteral("I"), kNone },
        { QStringLiteral("\\bdont\\b"), QStringLiteral("don't"), kCaseless },
        { QStringLiteral("\\bcant\\b"), QStringLiteral("can't"), kCaseless },
        { QStringLiteral("\\bwont\\b"), QStringLiteral("won't"), kCaseless },
        { QStringLiteral("\\bdidnt\\b"), QStringLiteral("didn't"), kCaseless },
        { QStringLiteral("\\bdoesnt\\b"), QStringLiteral("doesn't"), kCaseless },
        { QStringLiteral("\\bisnt\\b"), QStringLiteral("isn't"), kCaseless },
        { QStringLiteral("\\barent\\b"), QStringLiteral("aren't"), kCaseless },
        { QStringLiteral("\\bwasnt\\b"), QStringLiteral("wasn't"), kCaseless },
        { QStringLiteral("\\bwerent\\b"), QStringLiteral("weren't"), kCaseless },
        { QStringLiteral("\\bhavent\\b"), QStringLiteral("haven't"), kCaseless },
        { QStringLiteral("\\bhasnt\\b"), QStringLiteral("hasn't"), kCaseless },
        { QStringLiteral("\\bwouldnt\\b"), QStringLiteral("wouldn't"), kCaseless },
        { QStringLiteral("\\bcouldnt\\b"), QStringLiteral("couldn't"), kCaseless },
        { QStringLiteral("\\bshouldnt\\b"), QStringLiteral("shouldn't"), kCaseless },
        { QStringLiteral("\\bim\\b"), QStringLiteral("I'm"), kCaseless },
        { QStringLiteral("\\bive\\b"), QStringLiteral("I've"), kCaseless },
        { QStringLiteral("\\bill\\b(?!\\s+(be|have|get|take|make))"), QStringLiteral("I'll"),
            kCaseless },
        { QStringLiteral("\\byoure\\b"), QStringLiteral("you're"), kCaseless },
        { QStringLiteral("\\btheyre\\b"), QStringLiteral("they're"), kCaseless },
        { QStringLiteral("\\bthats\\b"), QStringLiteral("that's"), kCaseless },
        { QStringLiteral("\\bwhats\\b"), QStringLiteral("what's"), kCaseless },
        { QStringLiteral("\\bheres\\b"), QStringLiteral("here's"), kCaseless },
        { QStringLiteral("\\btheres\\b"), QStringLiteral("there's"), kCaseless },
        { QStringLiteral("\\blets\\s+(go|do|try|see|make|get|start|begin|check|look)"),
            QStringLiteral("let's $1"), kCaseless },
        { QStringLiteral("\\bgonna\\b"), QStringLiteral("going to"), kCaseless },
        { QStringLiteral("\\bwanna\\b"), QStringLiteral("want to"), kCaseless },
        { QStringLiteral("\\bgotta\\b"), QStringLiteral("got to"), kCaseless },
        { QStringLiteral("\\bkinda\\b"), QStringLiteral("kind of"), kCaseless },
        { QStringLiteral("\\bsorta\\b"), QStringLiteral("sort of"), kCaseless },
        { QStringLiteral("\\bcoulda\\b"), QStringLiteral("could have"), kCaseless },
        { QStringLiteral("\\bwoulda\\b"), QStringLiteral("would have"), kCaseless },
        { QStringLiteral("\\bshoulda\\b"), QStringLiteral("should have"), kCaseless },
        { QStringLiteral("\\b(\\w+)\\s+\\1\\b"), QStringLiteral("$1"), kCaseless },
    };
    return rules;
}

QString TextProcessor::process(const QString& text, const UserSettings& settings) const
{
    // The order matters: dictionary fixes and phrase expansion come first, so that fillers and
    // grammar rules see their output, and spacing is cleaned last because removed fillers leave
    // doubled and leading spaces.
    QString result = m_dictionary.applyCorrections(text);
    result = m_phrases.expand(result);
    if (settings.removeFillersWords()) result = removeFillers(result);
    if (settings.enableGrammarCorrection()) result = applyGrammarCorrections(result);
    const WritingStyle style = settings.writingStyle();
    // veryCasual lower-cases everything, which also undoes the "I" produced by the grammar rules,
    // and it skips sentence capitalisation.
    if (style == WritingStyle::veryCasual)
        result = result.toLower();
    else if (settings.capitalizeSentences())
        result = capitalizeSentences(result);
    result = applyWritingStyle(result, style);
    result = cleanupSpacing(result);
    // Added after cleanupSpacing, which trims. An empty result gets no space.
    if (settings.addTrailingSpace() && !result.isEmpty()) result += u' ';
    return result;
}

QString TextProcessor::removeFillers(const QString& text)
{
    return textpatterns::replaceInOrder(text, compiledFillers());
}

QString TextProcessor::applyGrammarCorrections(const QString& text)
{
    return textpatterns::replaceInOrder(text, compiledGrammar());
}

QString TextProcessor::capitalizeSentences(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool capitalizeNext = true;
    // Two ASCII characters are always two grapheme clusters (CR LF aside, which is neither a
    // letter nor a sentence end): the ASCII run before the first other character needs no
    // boundary finder. Its last character may start a cluster with what follows.
    qsizetype ascii = 0;
    while (ascii < text.size() && text[ascii].unicode() < 128)
        ++ascii;
    // Steps back one character when non-ASCII text follows, so that a base letter and the
    // combining mark after it (as in "e" followed by U+0301) form one cluster and are upper-cased
    // together.
    if (ascii < text.size()) ascii = std::max<qsizetype>(0, ascii - 1);
    for (qsizetype i = 0; i < ascii; ++i) {
        char16_t c = text[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (capitalizeNext && letter) {
            // ASCII upper-casing by offset, for example 'q' (0x71) becomes 'Q' (0x51).
            if (c >= u'a') c = char16_t(c - u'a' + u'A');
            capitalizeNext = false;
        }
        result += QChar(c);
        // Only a letter clears the flag, so digits and spaces pass through it: "hi. 3 cats"
        // becomes "Hi. 3 Cats".
        if (c == u'.' || c == u'!' || c == u'?') capitalizeNext = true;
    }
    if (ascii == text.size()) return result;
    const QString rest = text.mid(ascii);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
    qsizetype start = 0;
    // The first call gives the end of the first cluster, and -1 means the text is used up.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(rest).mid(start, end - start);
        start = end;
        if (capitalizeNext && isAlphabetic(firstCodePoint(cluster))) {
            // The upper-case form may be longer than the letter ("ß" gives "SS").
            result += cluster.toString().toUpper();
            capitalizeNext = false;
        } else {
            result += cluster;
        }
        // Only a cluster that is exactly one '.', '!' or '?' ends a sentence; a mark carrying a
        // combining character does not.
        if (cluster == u"." || cluster == u"!" || cluster == u"?") capitalizeNext = true;
    }
    return result;
}

QString TextProcessor::applyWritingStyle(const QString& text, WritingStyle style)
{
    QString result = text;
    switch (style) {
    case WritingStyle::casual:
        // Drops one final period, unless a '?' appears anywhere: "Why? Ok." keeps its period,
        // while "Sure." becomes "Sure".
        if (result.endsWith(u'.') && !result.contains(u'?')) result.chop(1);
        break;
    case WritingStyle::veryCasual:
        // Strips every trailing period, so "ok..." becomes "ok".
        while (result.endsWith(u'.'))
            result.chop(1);
        break;
    case WritingStyle::verbatim:
    case WritingStyle::clean:
    case WritingStyle::professional:
    case WritingStyle::formal:
    case WritingStyle::technical:
        break;
    }
    return result;
}

QString TextProcessor::cleanupSpacing(const QString& text)
{
    // After whitespace runs are collapsed and the text is trimmed, at most one space can sit
    // before a mark, so each plain replace removes it: "well , ok ." becomes "well, ok.".
    QString result = textpatterns::replaceLiteral(text, multipleWhitespace(), QStringLiteral(" "));
    result = result.trimmed();
    result.replace(QStringLiteral(" ,"), QStringLiteral(","));
    result.replace(QStringLiteral(" ."), QStringLiteral("."));
    result.replace(QStringLiteral(" !"), QStringLiteral("!"));
    result.replace(QStringLiteral(" ?"), QStringLiteral("?"));
    result.replace(QStringLiteral(" :"), QStringLiteral(":"));
    result.replace(QStringLiteral(" ;"), QStringLiteral(";"));
    return result;
}

QString TextProcessor::ensureTerminalPunctuation(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return trimmed;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    finder.toEnd();
    // toEnd() followed by toPreviousBoundary() gives the start of the last grapheme cluster.
    const qsizetype lastStart = finder.toPreviousBoundary();
    // Closing quotes and brackets count as punctuation, so text ending in '"' gets no period,
    // while a symbol such as '$' or '+' is not punctuation and gets one.
    if (QChar::isPunct(firstCodePoint(QStringView(trimmed).mid(lastStart)))) return trimmed;
    return trimmed + u'.';
}

QString TextProcessor::applyLocalImprovementRules(const QString& text)
{
    // Does not remove fillers. Grammar runs first so that spacing cleanup also covers its output,
    // and capitalisation comes before the final period is added.
    QString result = applyGrammarCorrections(text);
    result = cleanupSpacing(result);
    result = capitalizeSentences(result);
    return ensureTerminalPunctuation(result);
}
