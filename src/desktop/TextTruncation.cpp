/*
 * Cuts text after its first count grapheme clusters; text with fewer clusters comes back whole,
 * and a count of zero or less gives empty text.
 */
#include "desktop/TextTruncation.h"

#include <QTextBoundaryFinder>

QString firstCharacters(const QString& text, int count)
{
    if (count <= 0) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    qsizetype end = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return text;
        end = next;
        ++taken;
    }
    return text.left(end);
}
