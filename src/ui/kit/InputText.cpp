/*
 * Trims leading and trailing horizontal space while keeping line breaks, and turns every break
 * into a visible arrow for one-line display.
 */
#include "ui/kit/InputText.h"

namespace {

bool isSpace(QChar c)
{
    // Tabs and the Unicode space separators; line and paragraph breaks are kept.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString oneLine(const QString& text)
{
    QString line = text;
    // CRLF is collapsed first, so a Windows line ending becomes one arrow, not two.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : line)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QChar(0x21B5);
    return line;
}
