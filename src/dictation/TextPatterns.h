#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

// Regular-expression helpers shared by the text processor and the two stores. Every pattern
// is compiled with Unicode properties, so \b, \w and \s cover all scripts, not only ASCII.
namespace textpatterns {

QRegularExpression compile(const QString& pattern, QRegularExpression::PatternOptions options);
// How many patterns compile() has made on the calling thread: the dictation's thread should
// make none once the start-up and list-change workers have run.
int compiledOnThisThread();
// "\b<literal>\b<suffix>" with the literal's metacharacters escaped, case-insensitive.
QRegularExpression wholeWord(const QString& literal, const QString& suffix = QString());

// Replaces every match; the replacement is inserted exactly as given.
QString replaceLiteral(
    const QString& text, const QRegularExpression& re, const QString& replacement);
// Replaces every match; "$<n>" in the template stands for group n, all else for itself.
QString replaceWithTemplate(
    const QString& text, const QRegularExpression& re, const QString& replacementTemplate);

// A pattern that can only match where the word `required` occurs, compared case-folded. Most
// rules of a long list cannot match a given text: one look-up in the text's words skips them.
struct Replacement
{
    QRegularExpression pattern;
    // The case-folded word every match starts with; empty when there is none to look for.
    QString required;
    QString replacement;
    // The replacement stands for itself, or is a template with "$<n>" groups.
    bool isTemplate = false;
};
// The case-folded word characters `literal` starts with; empty when a look-up by that word
// could miss a match.
QString firstWord(const QString& literal);
// `literal` as a whole word, case-insensitive, replaced by `replacement` as given.
Replacement wholeWordReplacement(
    const QString& literal, const QString& replacement, const QString& suffix = QString());

// Applies the replacements one after the other, each over the previous one's output, exactly
// as if every pattern ran.
QString replaceInOrder(const QString& text, const QList<Replacement>& replacements);

} // namespace textpatterns
