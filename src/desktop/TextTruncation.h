#pragma once

#include <QString>

// The first `count` user-perceived characters (grapheme clusters) of the text: an emoji or
// an accented letter is never cut in half.
QString firstCharacters(const QString& text, int count);
