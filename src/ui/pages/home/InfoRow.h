#pragma once

#include <QWidget>

class StyledLabel;

// A label at the leading edge (secondary) and its value at the trailing edge.
class InfoRow : public QWidget
{
    Q_OBJECT
public:
    InfoRow(const QString& label, const QString& value, QWidget* parent = nullptr);

    QString label() const;
    QString value() const;
    void setValue(const QString& value);

private:
    StyledLabel* m_label;
    StyledLabel* m_value;
};
