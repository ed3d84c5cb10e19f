#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The red recording dot; while recording its ring grows to 1.8 times and fades, over and over.
class RecordingDot : public QWidget
{
    Q_OBJECT
public:
    explicit RecordingDot(QWidget* parent = nullptr);
    void setRecording(bool recording);
    bool isRecording() const { return m_recording; }
    bool isPulsing() const { return m_pulse.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_recording = false;
    QVariantAnimation m_pulse;
};
