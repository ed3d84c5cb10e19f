/*
 * Formats one double with a C printf format into a Latin-1 QString.
 */
#include "ui/pages/history/NumberText.h"

#include <cstdio>

QString numberText(const char* format, double value)
{
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}
