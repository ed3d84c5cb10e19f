#pragma once

#include <QList>

#include "ui/pages/configuration/ConfigurationSection.h"

class RecordingModeRow;
class UserSettings;

// "Recording Mode": one row per mode; choosing one stores it (again, when it is chosen already).
class RecordingModeSection : public ConfigurationSection
{
    Q_OBJECT
public:
    explicit RecordingModeSection(UserSettings& settings, QWidget* parent = nullptr);
    const QList<RecordingModeRow*>& rows() const { return m_rows; }

private:
    void refresh();

    UserSettings& m_settings;
    QList<RecordingModeRow*> m_rows;
};
