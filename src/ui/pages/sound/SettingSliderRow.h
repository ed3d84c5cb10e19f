#pragma once

#include <functional>

#include <QWidget>

class QSlider;
class StyledLabel;

// A setting's slider: its title and current value text above the slider, and an optional
// caption below. The slider moves in whole positions, each standing for one step of the
// setting's range (a continuous range gets a fine grid); only the user's moves write.
class SettingSliderRow : public QWidget
{
    Q_OBJECT
public:
    struct Range
    {
        double minimum;
        double maximum;
        // 0: continuous.
        double step;
    };

    SettingSliderRow(const QString& title, Range range, std::function<QString(double)> valueText,
        std::function<void(double)> write, QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    // Shows a stored value; writes nothing.
    void showValue(double value);

    QSlider* slider() const { return m_slider; }
    StyledLabel* valueLabel() const { return m_value; }
    // The setting's value at a slider position, and the position nearest to a value.
    double valueAt(int position) const;
    int positionOf(double value) const;

    // Whole-number texts truncate toward zero; values with no integer form are clamped.
    static long long wholeNumber(double value);

private:
    Range m_range;
    int m_positions;
    std::function<QString(double)> m_valueText;
    QSlider* m_slider;
    StyledLabel* m_value;
    StyledLabel* m_caption = nullptr;
};
