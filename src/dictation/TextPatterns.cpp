#include "dictation/TextPatterns.h"

namespace textpatterns {
namespace {

template <typename Replacer>
QString replaceEach(const QString& text, const QRegularExpression& re, Replacer replacement)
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
        replacement(match, out);
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

QRegularExpression compile(const QString& pattern, QRegularExpression::PatternOptions options)
{
    QRegularExpression re(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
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
    return replaceEach(
        text, re, [&](const QRegularExpressionMatch&, QString& out) { out += replacement; });
}

QString replaceWithTemplate(
    const QString& text, const QRegularExpression& re, const QString& replacementTemplate)
{
    const int groups = re.captureCount();
    const auto digitAt = [&](qsizetype i) {
        return i < replacementTemplate.size() && replacementTemplate.at(i) >= u'0'
            && replacementTemplate.at(i) <= u'9';
    };
    return replaceEach(text, re, [&](const QRegularExpressionMatch& match, QString& out) {
        for (qsizetype i = 0; i < replacementTemplate.size(); ++i) {
            const QChar c = replacementTemplate.at(i);
            if (c == u'$' && digitAt(i + 1)) {
                // The longest run of digits that still names a group of the pattern.
                int group = replacementTemplate.at(i + 1).digitValue();
                qsizetype j = i + 2;
                while (
                    digitAt(j) && group * 10 + replacementTemplate.at(j).digitValue() <= groups) {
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
    });
}

} // namespace textpatterns
