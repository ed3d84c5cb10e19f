#pragma once

#include <QString>

// What the editing sheets keep of a typed text: leading and trailing spaces, tabs and the
// other space separators go, line breaks and inner spaces stay.
//   trimSpaces(" \tMacBook  ") == "MacBook";  trimSpaces("\nHi\n") == "\nHi\n"
QString trimSpaces(const QString& text);

// A single-line text for a row: each line or paragraph break shows as "↵", so a word that
// holds one is drawn on its line, whole and recognisable.
QString oneLine(const QString& text);
