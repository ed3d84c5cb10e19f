#pragma once

#include <QLabel>

// A key cap with its label, as the overlay's key hints show it.
class KeyboardKey : public QLabel
{
    Q_OBJECT
public:
    explicit KeyboardKey(const QString& text, QWidget* parent = nullptr);
};
