#pragma once

#include <QString>

// Figures of the Stats page as text.
namespace statstext {

// 999 -> "999", 1000 -> "1.0K", 12345 -> "12.3K"; no larger unit (a million is "1000.0K").
QString count(qint64 n);
// Like formatTimeSaved, but a whole number of hours drops its minutes: "2h", "2h 5m".
QString timeSavedCompact(double minutes);
// "133 WPM"; 0 reads "0 WPM".
QString wordsPerMinute(double wpm);

} // namespace statstext
