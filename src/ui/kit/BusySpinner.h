#pragma once

#include <QBasicTimer>
#include <QWidget>

// The indeterminate circular spinner: twelve spokes in the secondary colour, turning while
// shown. Full size is 32 × 32; "a spinner scaled to 0.6" is BusySpinner(0.6).
//   row->addWidget(new BusySpinner(0.8, this));
class BusySpinner : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFullSize = 32;

    explicit BusySpinner(double scale = 1.0, QWidget* parent = nullptr);

    void setScale(double scale);
    bool isSpinning() const { return m_timer.isActive(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    double m_scale;
    int m_step = 0;
    QBasicTimer m_timer;
};
