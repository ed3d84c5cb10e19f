#pragma once

#include <QWidget>

class StyledLabel;

// One line of the insights card: an accent symbol, a title with a detail below, the value at
// the trailing edge.
class InsightRow : public QWidget
{
    Q_OBJECT
public:
    InsightRow(const QString& icon, const QString& title, QWidget* parent = nullptr);

    void setDetail(const QString& detail);
    void setValue(const QString& value);
    QString detail() const;
    QString value() const;

private:
    StyledLabel* m_detail;
    StyledLabel* m_value;
};
