#pragma once

#include <QString>

#include "dictation/WordCategory.h"

// How a vocabulary category is shown: its name and symbol, the same in every locale.
namespace wordcategory {

QString displayName(WordCategory category);
QString icon(WordCategory category);

} // namespace wordcategory
