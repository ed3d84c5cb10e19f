/*
 * Formats slider values for display. The whole-number texts go through
 * SettingSliderRow::wholeNumber, so they truncate toward zero and map NaN to 0.
 */
#include "ui/pages/sound/SoundValueText.h"

#include "audio/DiagnosticReport.h"
#include "ui/pages/sound/SettingSliderRow.h"

namespace soundtext {

QString wholeSeconds(double value)
{
    return QString::number(SettingSliderRow::wholeNumber(value)) + QStringLiteral(" seconds");
}

QString oneDecimalSeconds(double value)
{
    return diagnosticreport::formatOneDecimal(value) + QStringLiteral(" seconds");
}

QString wholeDecibels(double value)
{
    return QString::number(SettingSliderRow::wholeNumber(value)) + QStringLiteral(" dB");
}

QString percent(double volume)
{
    // Example: a volume of 0.705 becomes 70.5, which truncates to "70%".
    return QString::number(SettingSliderRow::wholeNumber(volume * 100)) + u'%';
}

} // namespace soundtext
