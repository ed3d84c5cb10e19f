#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QWidget>

// A row of rounded bars, one per level (oldest at the left), centred vertically.
class BrandedWaveformView : public QWidget
{
    Q_OBJECT
public:
    BrandedWaveformView(double barWidth, double spacing, double silenceThreshold,
        double silentLineHeight, QWidget* parent = nullptr);

    void setLevels(const QList<double>& levels);
    const QList<double>& levels() const { return m_levels; }
    // The bar heights of the last paint, on their way to the levels' heights.
    const QList<double>& shownHeights() const { return m_shownHeights; }
    // Frames still come: the bars are on their way.
    bool isAnimating() const { return m_frames.isActive(); }

    static QColor barColor(double level, double silenceThreshold);
    static double barHeight(
        double level, double viewHeight, double silenceThreshold, double silentLineHeight);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // How far the bars are on their way since the last change, from 0 to 1.
    double progress() const;
    QList<double> heightsAt(double progress) const;
    bool looksLike(const QList<double>& levels) const;

    double m_barWidth;
    double m_spacing;
    double m_silenceThreshold;
    double m_silentLineHeight;
    QList<double> m_levels;
    // Heights the bars animate from after each change (ease-out over 80 ms).
    QList<double> m_fromHeights;
    QList<double> m_shownHeights;
    QElapsedTimer m_sinceChange;
    // Frames after the last change until the bars are there.
    QBasicTimer m_frames;
};
