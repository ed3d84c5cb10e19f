#pragma once

#include <QWidget>

class StyledLabel;

// One all-time figure: the value over its label, centred, sharing its row equally.
class AllTimeStat : public QWidget
{
    Q_OBJECT
public:
    explicit AllTimeStat(const QString& label, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const;

private:
    StyledLabel* m_value;
};
