#pragma once

#include <functional>

#include <QWidget>

class QLabel;
class QSlider;

// A label, a slider that moves in whole steps between two bounds, and the value's text in a
// 50-pixel column. Only the user's moves write the value.
class SettingsSlider : public QWidget
{
    Q_OBJECT
public:
    struct Scale
    {
        double lower;
        double upper;
        double step;
        std::function<QString(double)> text;
    };

    SettingsSlider(const QString& label, Scale scale, QWidget* parent = nullptr);

    // Shows a stored value (the nearest stop for the slider, the value itself as text).
    void setValue(double value);
    double valueAt(int position) const;
    QSlider* slider() const { return m_slider; }
    QString valueText() const;

signals:
    void valueChosen(double value);

private:
    Scale m_scale;
    QSlider* m_slider;
    QLabel* m_valueText;
};

// The value texts: whole numbers toward zero ("-40 dB", "300s") and tenths ("2.0s").
QString wholeText(double value, const QString& suffix);
QString tenthsText(double value, const QString& suffix);
