#pragma once

#include <QAbstractButton>

class QPainter;

// The on/off switch: a capsule in the accent colour with the knob at the right when on, a
// grey one with the knob at the left when off. Checkable; clicking flips it and emits
// toggled(). List delegates draw the same switch with paintSwitch().
//   auto* enabled = new ToggleSwitch(this);
//   enabled->setChecked(settings.capitalizeSentences());
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr QSize kSize { 34, 20 };

    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return kSize; }
    QSize minimumSizeHint() const override { return kSize; }

    // Draws a switch centred in `rect`.
    static void paintSwitch(QPainter& painter, const QRect& rect, bool on, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
};
