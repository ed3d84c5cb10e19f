#pragma once

#include <QWidget>

#include "history/StatisticsService.h"

class QAbstractButton;
class QButtonGroup;

// The segmented "Period" control: one segment per period, in order, exactly one selected.
class PeriodPicker : public QWidget
{
    Q_OBJECT
public:
    explicit PeriodPicker(QWidget* parent = nullptr);

    StatsPeriod period() const { return m_period; }
    // Selects without announcing it.
    void setPeriod(StatsPeriod period);
    QAbstractButton* segment(StatsPeriod period) const;

signals:
    void periodChanged(StatsPeriod period);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* m_group;
    StatsPeriod m_period = StatsPeriod::allTime;
};
