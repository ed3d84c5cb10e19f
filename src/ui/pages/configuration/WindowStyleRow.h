#pragma once

#include "settings/SettingsEnums.h"
#include "ui/kit/OptionRow.h"

// A recording window style as a choice: Classic, Mini or None, each with what it shows.
class WindowStyleRow : public OptionRow
{
    Q_OBJECT
public:
    static QString symbol(RecordingWindowStyle style);
    static QString description(RecordingWindowStyle style);

    WindowStyleRow(RecordingWindowStyle style, bool isSelected, QWidget* parent = nullptr);
    RecordingWindowStyle style() const { return m_style; }

private:
    RecordingWindowStyle m_style;
};
