#pragma once

#include "settings/SettingsEnums.h"
#include "ui/kit/OptionRow.h"

// A recording mode as a choice: "hand.tap" Push to Talk, "power" Toggle, "waveform" Voice
// Activated, each with what it does.
class RecordingModeRow : public OptionRow
{
    Q_OBJECT
public:
    static QString symbol(RecordingMode mode);
    static QString description(RecordingMode mode);

    RecordingModeRow(RecordingMode mode, bool isSelected, QWidget* parent = nullptr);
    RecordingMode mode() const { return m_mode; }

private:
    RecordingMode m_mode;
};
