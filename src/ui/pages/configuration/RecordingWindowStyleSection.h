#pragma once

#include <QList>

#include "ui/pages/configuration/ConfigurationSection.h"

class UserSettings;
class WindowStyleRow;

// "Recording Window": one row per overlay style; choosing one stores it.
class RecordingWindowStyleSection : public ConfigurationSection
{
    Q_OBJECT
public:
    explicit RecordingWindowStyleSection(UserSettings& settings, QWidget* parent = nullptr);
    const QList<WindowStyleRow*>& rows() const { return m_rows; }

private:
    void refresh();

    UserSettings& m_settings;
    QList<WindowStyleRow*> m_rows;
};
