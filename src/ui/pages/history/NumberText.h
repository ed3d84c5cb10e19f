#pragma once

#include <QString>

// One number through a C format ("%.2fs"): the C library's rounding, as the format promises
// (Qt's own formatter rounds halves differently).
QString numberText(const char* format, double value);
