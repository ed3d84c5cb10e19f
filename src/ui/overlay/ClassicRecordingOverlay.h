#pragma once

#include <functional>

#include <QList>
#include <QWidget>

class BrandedWaveformView;
class DictationControl;
class QLabel;
class RecordingDot;

// The full overlay: header with the elapsed time and the recording dot, the microphone in
// use, the waveform, two large buttons and the key hints.
class ClassicRecordingOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr double cardRadius = 14;

    ClassicRecordingOverlay(DictationControl& viewModel, const QList<double>& waveformLevels,
        std::function<void()> onStop, std::function<void()> onCancel, QWidget* parent = nullptr);

    BrandedWaveformView* waveform() const { return m_waveform; }
    QString elapsedText() const;
    QString deviceText() const;
    RecordingDot* recordingDot() const { return m_dot; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    DictationControl& m_viewModel;
    BrandedWaveformView* m_waveform;
    QLabel* m_elapsed;
    QLabel* m_device;
    RecordingDot* m_dot;
};
