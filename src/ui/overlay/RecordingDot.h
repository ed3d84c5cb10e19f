#pragma once

#include <QWidget>

#include "ui/kit/SteppedLoop.h"

// The red recording dot; while recording its ring grows to 1.8 times and fades, over and over.
class RecordingDot : public QWidget
{
    Q_OBJECT
public:
    explicit RecordingDot(QWidget* parent = nullptr);
    void setRecording(bool recording);
    bool isRecording() const { return m_recording; }
    bool isPulsing() const { return m_pulse.isRunning(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_recording = false;
    SteppedLoop m_pulse { std::chrono::seconds(1) };
};
