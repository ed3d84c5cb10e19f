#pragma once

#include <QString>

// What the editing sheets keep of a typed text: leading and trailing spaces, tabs and the
// other space separators go, line breaks and inner spaces stay.
//   trimSpaces(" \tMacBook  ") == "MacBook";  trimSpaces("\nHi\n") == "\nHi\n"
QString trimSpaces(const QString& text);
