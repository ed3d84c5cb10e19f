#pragma once

#include <QString>

// The value texts of the Sound page's sliders.
namespace soundtext {

// "300 seconds": the whole number, truncated toward zero.
QString wholeSeconds(double value);
// "0.5 seconds"
QString oneDecimalSeconds(double value);
// "-40 dB"
QString wholeDecibels(double value);
// A volume of 0 to 1 as "70%", truncated: 0.29 reads "28%".
QString percent(double volume);

} // namespace soundtext
