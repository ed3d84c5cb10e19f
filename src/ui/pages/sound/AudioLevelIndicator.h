#pragma once

#include <QWidget>

#include "ui/kit/Theme.h"

// A level in dBFS as a horizontal bar, 6 high: empty at -60 dB and below, full at 0 dB and
// above; green above -30 dB, yellow above -45 dB, red below.
class AudioLevelIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit AudioLevelIndicator(float level, QWidget* parent = nullptr);

    float level() const { return m_level; }
    void setLevel(float level);

    // The filled share of the bar, 0 to 1.
    static float fillFraction(float level);
    static QColor fillColor(float level, const QPalette& palette);

    QSize sizeHint() const override { return { 100, 6 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_level;
};
