#pragma once

#include <QAbstractButton>

// A labelled on/off switch: the label at the leading edge, the switch at the trailing edge.
// Like any button, it announces `toggled` for the user's clicks and for setChecked alike;
// callers that only show a value block its signals.
class SettingSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SettingSwitch(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kTrackWidth = 32;
    static constexpr int kTrackHeight = 18;
};
