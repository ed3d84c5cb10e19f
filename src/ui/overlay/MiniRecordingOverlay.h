#pragma once

#include <functional>

#include <QList>
#include <QWidget>

class BrandedWaveformView;
class DictationControl;

// The compact overlay: the waveform above a strip with small buttons and key caps.
class MiniRecordingOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr double cardRadius = 12;

    MiniRecordingOverlay(DictationControl& viewModel, const QList<double>& waveformLevels,
        std::function<void()> onStop, std::function<void()> onCancel, QWidget* parent = nullptr);

    BrandedWaveformView* waveform() const { return m_waveform; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BrandedWaveformView* m_waveform;
};
