#include "dictation/TextPatterns.h"

#include <algorithm>
#include <array>

#include <QHash>
#include <QStringView>

namespace textpatterns {
namespace {

// Where replacements went into the output, as [start, end) ranges of it.
using Spans = QList<std::pair<qsizetype, qsizetype>>;

template <typename Replacer>
QString replaceEach(const QString& text, const QRegularExpression& re, Replacer replacement,
    Spans* inserted = nullptr)
{
    if (!re.isValid()) return text;
    auto it = re.globalMatch(text);
    if (!it.hasNext()) return text;
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        const qsizetype start = out.size();
        replacement(match, out);
        if (inserted) inserted->append({ start, out.size() });
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

char32_t codePointAt(QStringView text, qsizetype i)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    return text[i].unicode();
}

// \w of the patterns (Unicode properties on): letters, numbers and the underscore.
bool isWordCharacter(char32_t c)
{
    return c == u'_' || QChar::isLetterOrNumber(c);
}

bool isAsciiNonWord(QChar c)
{
    return c.unicode() < 128 && !isWordCharacter(c.unicode());
}

// The case-folded words of a text, as a filter: a word it has seen is always reported, a word
// it has not is reported now and then (a false hit only costs running the pattern).
class WordFilter
{
public:
    explicit WordFilter(QStringView text) { add(text); }

    // Adds the words of `text`, which must not cut a word of the whole in two.
    void add(QStringView text)
    {
        // U+0345 is no word character, yet matches the letter iota when case is ignored.
        if (m_everything || text.contains(QChar(0x345))) {
            m_everything = true;
            return;
        }
        const QString folded = text.toString().toCaseFolded();
        qsizetype start = -1;
        for (qsizetype i = 0; i < folded.size();) {
            const char16_t unit = folded[i].unicode();
            // ASCII, the usual case, without the Unicode tables.
            if (unit < 128) {
                const bool word = (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9')
                    || unit == u'_' || (unit >= u'A' && unit <= u'Z');
                if (word && start < 0) start = i;
                if (!word && start >= 0) {
                    mark(QStringView(folded).sliced(start, i - start));
                    start = -1;
                }
                ++i;
                continue;
            }
            const qsizetype next = i + (folded[i].isHighSurrogate() ? 2 : 1);
            const bool word = isWordCharacter(codePointAt(folded, i));
            if (word && start < 0) start = i;
            if (!word && start >= 0) {
                mark(QStringView(folded).sliced(start, i - start));
                start = -1;
            }
            i = next;
        }
        if (start >= 0) mark(QStringView(folded).sliced(start));
    }

    // After replacements: the words that touch them, whole, up to the next ASCII space or
    // punctuation on either side.
    void addAround(const QString& text, const Spans& spans)
    {
        for (auto [start, end] : spans) {
            while (start > 0 && !isAsciiNonWord(text[start - 1]))
                --start;
            while (end < text.size() && !isAsciiNonWord(text[end]))
                ++end;
            add(QStringView(text).sliced(start, end - start));
        }
    }

    bool mayContain(const QString& foldedWord) const
    {
        if (m_everything) return true;
        const size_t bit = qHash(QStringView(foldedWord)) % kBits;
        return m_bits[bit / 64] & (quint64(1) << (bit % 64));
    }

private:
    static constexpr size_t kBits = 1 << 15;
    void mark(QStringView word)
    {
        const size_t bit = qHash(word) % kBits;
        m_bits[bit / 64] |= quint64(1) << (bit % 64);
    }

    std::array<quint64, kBits / 64> m_bits {};
    bool m_everything = false;
};

QString replaceLiteralText(
    const QString& text, const QRegularExpression& re, const QString& replacement, Spans* inserted)
{
    return replaceEach(
        text, re, [&](const QRegularExpressionMatch&, QString& out) { out += replacement; },
        inserted);
}

QString replaceTemplate(const QString& text, const QRegularExpression& re,
    const QString& replacementTemplate, Spans* inserted)
{
    const int groups = re.captureCount();
    const auto digitAt = [&](qsizetype i) {
        return i < replacementTemplate.size() && replacementTemplate.at(i) >= u'0'
            && replacementTemplate.at(i) <= u'9';
    };
    return replaceEach(
        text, re,
        [&](const QRegularExpressionMatch& match, QString& out) {
            for (qsizetype i = 0; i < replacementTemplate.size(); ++i) {
                const QChar c = replacementTemplate.at(i);
                if (c == u'$' && digitAt(i + 1)) {
                    // The longest run of digits that still names a group of the pattern.
                    int group = replacementTemplate.at(i + 1).digitValue();
                    qsizetype j = i + 2;
                    while (digitAt(j)
                        && group * 10 + replacementTemplate.at(j).digitValue() <= groups) {
                        group = group * 10 + replacementTemplate.at(j).digitValue();
                        ++j;
                    }
                    if (group <= groups) {
                        out += match.capturedView(group);
                        i = j - 1;
                        continue;
                    }
                }
                out += c;
            }
        },
        inserted);
}

thread_local int t_compiled = 0;

} // namespace

QRegularExpression compile(const QString& pattern, QRegularExpression::PatternOptions options)
{
    ++t_compiled;
    QRegularExpression re(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

int compiledOnThisThread()
{
    return t_compiled;
}

QRegularExpression wholeWord(const QString& literal, const QString& suffix)
{
    return compile(QStringLiteral("\\b") + QRegularExpression::escape(literal)
            + QStringLiteral("\\b") + suffix,
        QRegularExpression::CaseInsensitiveOption);
}

QString replaceLiteral(
    const QString& text, const QRegularExpression& re, const QString& replacement)
{
    return replaceLiteralText(text, re, replacement, nullptr);
}

QString replaceWithTemplate(
    const QString& text, const QRegularExpression& re, const QString& replacementTemplate)
{
    return replaceTemplate(text, re, replacementTemplate, nullptr);
}

Replacement wholeWordReplacement(
    const QString& literal, const QString& replacement, const QString& suffix)
{
    return { wholeWord(literal, suffix), firstWord(literal), replacement, false };
}

QString firstWord(const QString& literal)
{
    // U+0345 is no word character, yet matches the letter iota when case is ignored.
    if (literal.contains(QChar(0x345))) return {};
    const QString folded = literal.toCaseFolded();
    qsizetype end = 0;
    while (end < folded.size()) {
        const qsizetype next = end + (folded[end].isHighSurrogate() ? 2 : 1);
        if (!isWordCharacter(codePointAt(folded, end))) break;
        end = next;
    }
    return folded.first(std::min(end, folded.size()));
}

QString replaceInOrder(const QString& text, const QList<Replacement>& replacements)
{
    QString result = text;
    // Caseless patterns match by simple case folding, and a match that starts with a word
    // character starts a word: a pattern whose first word is not among the text's words
    // cannot match. A replacement adds the words around it; words it removed stay in the
    // filter, which only costs a pattern run.
    WordFilter words(result);
    for (const auto& item : replacements) {
        if (!item.required.isEmpty() && !words.mayContain(item.required)) continue;
        Spans inserted;
        QString next = item.isTemplate
            ? replaceTemplate(result, item.pattern, item.replacement, &inserted)
            : replaceLiteralText(result, item.pattern, item.replacement, &inserted);
        if (inserted.isEmpty()) continue;
        result = std::move(next);
        words.addAround(result, inserted);
    }
    return result;
}

} // namespace textpatterns
