#pragma once

#include <QWidget>

// A thin separator line in the secondary colour at low opacity, across the available width
// (or height, for Qt::Vertical) less its contents margins.
//   column->addWidget(new Divider(this));
//   rule->setContentsMargins(16, 0, 16, 0);   // ends where the content beside it ends
class Divider : public QWidget
{
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);
    Divider(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
};
