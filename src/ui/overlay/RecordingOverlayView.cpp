/*
 * Hosts whichever recording layout the settings choose and keeps its waveform fed. buildContent
 * replaces the layout whenever the style or a shortcut changes, then emits contentChanged. The
 * level history lives here rather than in the layout, so it carries over those rebuilds. While the
 * view is shown, a ticker from the injected clock fires every levelIntervalMs. On each tick
 * updateWaveformLevels pushes the current audio level into the history and gives the new list to
 * the layout's waveform.
 */
#include "ui/overlay/RecordingOverlayView.h"

#include <QVBoxLayout>

#include "settings/UserSettings.h"
#include "platform/Clock.h"
#include "dictation/DictationControl.h"
#include "ui/overlay/BrandedWaveformView.h"
#include "ui/overlay/ClassicRecordingOverlay.h"
#include "ui/overlay/MiniRecordingOverlay.h"

RecordingOverlayView::RecordingOverlayView(DictationControl& viewModel, UserSettings& settings,
    platform::Clock& clock, std::function<void()> onStop, std::function<void()> onCancel,
    QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_settings(settings)
    , m_clock(clock)
    , m_onStop(std::move(onStop))
    , m_onCancel(std::move(onCancel))
    , m_layout(new QVBoxLayout(this))
{
    // Translucent so that only the content's rounded card is painted.
    setAttribute(Qt::WA_TranslucentBackground);
    m_layout->setContentsMargins(0, 0, 0, 0);
    buildContent();
    // The layout and its key caps follow the settings while the panel is up; the level window
    // carries over.
    connect(
        &settings, &UserSettings::recordingWindowStyleChanged, this, [this] { buildContent(); });
    connect(&viewModel, &DictationControl::mainShortcutChanged, this, [this] { buildContent(); });
    connect(&viewModel, &DictationControl::cancelShortcutChanged, this, [this] { buildContent(); });
}

RecordingOverlayView::~RecordingOverlayView() = default;

void RecordingOverlayView::buildContent()
{
    // The old layout leaves the layout at once but is deleted later, so an event still being
    // delivered to it does not reach a destroyed widget.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
        m_content = nullptr;
    }
    // The style is stored so that cardRadius reports the layout actually built.
    m_style = m_settings.recordingWindowStyle();
    switch (m_style) {
    case RecordingWindowStyle::classic:
        m_content = new ClassicRecordingOverlay(
            m_viewModel, m_history.levels(), m_onStop, m_onCancel, this);
        break;
    case RecordingWindowStyle::mini:
        m_content
            = new MiniRecordingOverlay(m_viewModel, m_history.levels(), m_onStop, m_onCancel, this);
        break;
    case RecordingWindowStyle::none:
        // Style none leaves m_content null; cardRadius then returns 0, and the panel window hides
        // itself on contentChanged.
        break;
    }
    if (m_content) m_layout->addWidget(m_content);
    // The size hint changes with the layout, so the parents must compute it again.
    updateGeometry();
    emit contentChanged();
}

double RecordingOverlayView::cardRadius() const
{
    switch (m_style) {
    case RecordingWindowStyle::classic:
        return ClassicRecordingOverlay::cardRadius;
    case RecordingWindowStyle::mini:
        return MiniRecordingOverlay::cardRadius;
    case RecordingWindowStyle::none:
        break;
    }
    return 0;
}

bool RecordingOverlayView::isLevelTimerRunning() const
{
    return m_animationTimer && m_animationTimer->isActive();
}

void RecordingOverlayView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startLevelTimer();
}

void RecordingOverlayView::hideEvent(QHideEvent* event)
{
    stopLevelTimer();
    QWidget::hideEvent(event);
}

void RecordingOverlayView::startLevelTimer()
{
    // The guard keeps a repeated show from creating a second ticker, which would double the push
    // rate.
    if (isLevelTimerRunning()) return;
    // Each start gets a new ticker from the clock and stopLevelTimer drops it, so no ticker
    // outlives a hide.
    m_animationTimer = m_clock.createTicker();
    connect(m_animationTimer.get(), &platform::Ticker::tick, this,
        &RecordingOverlayView::updateWaveformLevels);
    m_animationTimer->start(std::chrono::milliseconds(levelIntervalMs));
}

void RecordingOverlayView::stopLevelTimer()
{
    if (m_animationTimer) m_animationTimer->stop();
    m_animationTimer.reset();
}

void RecordingOverlayView::updateWaveformLevels()
{
    // The history advances even with no layout, so a layout built later starts from current
    // levels.
    m_history.push(m_viewModel.audioLevel());
    BrandedWaveformView* waveform = nullptr;
    // Only the two known layout types hold a waveform; for any other content the levels are
    // recorded but nothing is drawn.
    if (auto* classic = qobject_cast<ClassicRecordingOverlay*>(m_content))
        waveform = classic->waveform();
    else if (auto* mini = qobject_cast<MiniRecordingOverlay*>(m_content))
        waveform = mini->waveform();
    if (waveform) waveform->setLevels(m_history.levels());
}
