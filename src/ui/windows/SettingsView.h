#pragma once

#include <QWidget>

// The settings window's content. Its tabs come with their own screens; until then it shows
// its title.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsView(QWidget* parent = nullptr);
};
