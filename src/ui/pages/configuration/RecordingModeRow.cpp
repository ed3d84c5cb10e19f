/*
 * Turns a recording mode into an option row: symbol picks the icon name for each mode, and
 * description hands off to recordingModeDescription. The constructor passes both to OptionRow,
 * with the mode's raw value as the title.
 */
#include "ui/pages/configuration/RecordingModeRow.h"

QString RecordingModeRow::symbol(RecordingMode mode)
{
    switch (mode) {
    case RecordingMode::pushToTalk:
        return QStringLiteral("hand.tap");
    case RecordingMode::toggle:
        return QStringLiteral("power");
    case RecordingMode::voiceActivated:
        return QStringLiteral("waveform");
    }
    return {};
}

QString RecordingModeRow::description(RecordingMode mode)
{
    return recordingModeDescription(mode);
}

RecordingModeRow::RecordingModeRow(RecordingMode mode, bool isSelected, QWidget* parent)
    : OptionRow(symbol(mode), rawValue(mode), description(mode), parent)
    , m_mode(mode)
{
    // The object name ends in the raw value, so each mode's row gets its own name.
    setObjectName(QStringLiteral("recordingModeRow_") + rawValue(mode));
    setSelected(isSelected);
}
