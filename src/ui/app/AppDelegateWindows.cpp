// The main window, the settings window and the floating recording panel.
#include "ui/app/AppDelegate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "settings/UserSettings.h"
#include "platform/Log.h"
#include "dictation/DictationControl.h"
#include "ui/windows/MainAppWindow.h"
#include "ui/overlay/PanelGeometry.h"
#include "ui/overlay/RecordingPanelWindow.h"
#include "ui/overlay/RecordingOverlayView.h"
#include "ui/windows/SettingsView.h"

void AppDelegate::showMainAppWindow()
{
    // The main window is built once and reused. Until a view model exists, the call does nothing
    // at all.
    if (!m_mainAppWindow) {
        if (!m_viewModel) return;
        m_mainAppWindow = new MainAppWindow(m_env.services, *m_viewModel);
        // Connected only when the window is created, so repeated calls never add a second
        // connection.
        connect(m_mainAppWindow, &MainAppWindow::settingsRequested, this,
            &AppDelegate::showSettingsWindow);
    }
    m_mainAppWindow->makeKeyAndOrderFront();
}

void AppDelegate::showSettingsWindow()
{
    if (!m_settingsWindow) {
        // Built once through the environment's factory; with no factory set, nothing is shown.
        if (!m_env.makeSettingsWindow) return;
        m_settingsWindow = m_env.makeSettingsWindow();
    }
    // m_mainAppWindow is still null here if the main window was never shown.
    m_settingsWindow->presentOver(m_mainAppWindow);
}

void AppDelegate::showRecordingOverlay()
{
    if (!m_viewModel) return;
    if (m_env.services.settings.recordingWindowStyle() == RecordingWindowStyle::none) return;
    // Any panel already up is removed first, so at most one overlay exists at a time.
    hideRecordingOverlay();
    log(QStringLiteral("Showing recording overlay"));

    // The stop and cancel callbacks check this guard, so pressing them after the delegate is gone
    // does nothing.
    QPointer<AppDelegate> self(this);
    auto onStop = [self] {
        if (self && self->m_viewModel) self->m_viewModel->stopRecording();
    };
    auto onCancel = [self] {
        if (self && self->m_viewModel) self->m_viewModel->cancelRecording();
    };
    auto* overlay = new RecordingOverlayView(
        *m_viewModel, m_env.services.settings, m_env.services.clock, onStop, onCancel);
    const auto size = PanelGeometry::panelSize(m_env.services.settings.recordingWindowStyle());
    // No size means no panel will own the overlay, so it is deleted here.
    if (!size) {
        delete overlay;
        return;
    }
    auto* panel = new RecordingPanelWindow(overlay, *size);
    QRect frame(QPoint(0, 0), *size);
    // Without a primary screen, the frame keeps its top-left at (0, 0).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frame.moveTopLeft(PanelGeometry::panelOrigin(screen->availableGeometry(), *size));
    panel->placeAt(frame);
    m_recordingOverlayWindow = panel;
    panel->orderFrontRegardless();
}

void AppDelegate::hideRecordingOverlay()
{
    log(QStringLiteral("Hiding recording overlay"));
    if (m_recordingOverlayWindow) {
        m_recordingOverlayWindow->hide();
        // Deletion waits for the event loop, so the panel is not destroyed while one of its own
        // handlers may still be running.
        m_recordingOverlayWindow->deleteLater();
    }
    m_recordingOverlayWindow = nullptr;
}
