#pragma once

#include <QString>
#include <QStringList>

class QFont;

// A text wrapped at a width and cut to a number of lines, the last line of a longer text
// ending in an ellipsis: the lines a row or a label with a line limit shows, so its height is
// known without asking a label to measure its text again at every layout pass.
struct ClampedText
{
    QStringList lines;
    bool elided = false;

    QString joined() const { return lines.join(u'\n'); }
    static ClampedText clamp(const QString& text, const QFont& font, int width, int maxLines);
    // How many texts have been laid out so far: a page's build cost, for tests and the bench.
    static int layoutsMade();
};
