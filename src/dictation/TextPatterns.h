#pragma once

#include <QRegularExpression>
#include <QString>

// Regular-expression helpers shared by the text processor and the two stores. Every pattern
// is compiled with Unicode properties, so \b, \w and \s cover all scripts, not only ASCII.
namespace textpatterns {

QRegularExpression compile(const QString& pattern, QRegularExpression::PatternOptions options);
// "\b<literal>\b<suffix>" with the literal's metacharacters escaped, case-insensitive.
QRegularExpression wholeWord(const QString& literal, const QString& suffix = QString());

// Replaces every match; the replacement is inserted exactly as given.
QString replaceLiteral(
    const QString& text, const QRegularExpression& re, const QString& replacement);
// Replaces every match; "$<n>" in the template stands for group n, all else for itself.
QString replaceWithTemplate(
    const QString& text, const QRegularExpression& re, const QString& replacementTemplate);

} // namespace textpatterns
