#pragma once

#include <QWidget>

// Stands for a page whose screen has not been built yet: its title, centred.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
};
