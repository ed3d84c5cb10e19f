#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "settings/SettingsEnums.h"
#include "ui/overlay/WaveformHistory.h"

class DictationControl;
class UserSettings;
class QVBoxLayout;

namespace platform {
class Clock;
class Ticker;
} // namespace platform

// The recording panel's content: the Classic or the Mini layout by the window style, fed
// with the input level every 33 ms while it is on screen.
class RecordingOverlayView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int levelIntervalMs = 33;

    RecordingOverlayView(DictationControl& viewModel, UserSettings& settings,
        platform::Clock& clock, std::function<void()> onStop, std::function<void()> onCancel,
        QWidget* parent = nullptr);
    ~RecordingOverlayView() override;

    const QList<double>& waveformLevels() const { return m_history.levels(); }
    // The layout shown now: a ClassicRecordingOverlay, a MiniRecordingOverlay, or none.
    QWidget* content() const { return m_content; }
    RecordingWindowStyle style() const { return m_style; }
    // The corner radius of the content's card (0 without content).
    double cardRadius() const;
    bool isLevelTimerRunning() const;

    void updateWaveformLevels();

signals:
    // The layout was rebuilt for a new window style.
    void contentChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildContent();
    void startLevelTimer();
    void stopLevelTimer();

    DictationControl& m_viewModel;
    UserSettings& m_settings;
    platform::Clock& m_clock;
    std::function<void()> m_onStop;
    std::function<void()> m_onCancel;
    WaveformHistory m_history;
    std::unique_ptr<platform::Ticker> m_animationTimer;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    RecordingWindowStyle m_style = RecordingWindowStyle::none;
};
