#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <QCoroTask>

#include "dictation/TranscriptionState.h"
#include "platform/Clock.h"
#include "ui/windows/MainAppWindow.h"
#include "ui/overlay/RecordingPanelWindow.h"
#include "ui/app/AppIcon.h"
#include "ui/windows/PageServices.h"
#include "ui/windows/SettingsView.h"

class DictationControl;
class Permissions;
class QAction;
class QMenu;
class UserSettings;

namespace platform {
class Clock;
class Prompter;
class UserDefaults;
} // namespace platform

// Owns the process's dictation view model, the status item and its menu, the main window,
// the settings window and the recording panel, and runs the start-up sequence.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    // What the delegate works with; tests pass fakes, the application the shared services.
    struct Environment
    {
        PageServices services;
        Permissions& permissions;
        // Creates the dictation view model (it installs the shortcuts and loads the history).
        std::function<std::unique_ptr<DictationControl>()> makeViewModel;
        std::function<void(const QString& id)> selectInputDevice;
        std::function<void()> checkForUpdatesIfNeeded;
        std::function<QCoro::Task<>()> checkForUpdates;
        // Builds the settings window with its own view model; none shows no window.
        std::function<SettingsView*()> makeSettingsWindow;
        // A test host stops the start-up right after its first log line.
        bool isTestHost = false;
        // Whether a tray host runs at start-up.
        std::function<bool()> isSystemTrayAvailable
            = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
        // A build without a release feed offers no update check.
        bool hasUpdateFeed = true;
    };

    static inline const QString hasShownMicrophoneAlertKey
        = QStringLiteral("hasShownMicrophoneAlert");

    explicit AppDelegate(Environment environment, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // Closing windows never ends the process.
    static constexpr bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

    // The state reactions.
    void handleStateChange(const TranscriptionState& state);
    void updateMenu();
    void updateMenuForRecording();
    void updateMenuForProcessing();
    void handleTranscriptionComplete(const TranscriptionResult& result);
    void handleError(const TranscriptionError& error);
    void updateModelMenuItems();

    void handleModelDownloadRequest(const QVariant& object);
    void autoLoadModel();
    void startModelDownload();
    QCoro::Task<> checkPermissions();
    QCoro::Task<> showPermissionAlert(const QString& kind);

    // The status item and its menu.
    void statusBarButtonClicked(QSystemTrayIcon::ActivationReason reason);
    void showMainAppWindowAction();
    void checkForUpdates();
    void toggleRecordingMenuAction();
    void loadModelClicked();
    void selectLanguage(QAction* sender);
    void selectModel(QAction* sender);
    void showSettingsWindow();
    void quitApp();

    void showMainAppWindow();
    void showRecordingOverlay();
    void hideRecordingOverlay();

    // Menu titles are set with '&' doubled, since a single one marks a keyboard mnemonic;
    // this gives a title back as the menu shows it.
    static QString menuTitle(const QString& title);
    static QString shownTitle(const QAction* item);
    // "Start Recording (Ctrl+Shift+Space)" with the shortcut as set.
    QString recordItemTitle(bool recording) const;

    DictationControl* viewModel() const { return m_viewModel.get(); }
    QSystemTrayIcon* statusItem() const { return m_statusItem; }
    QMenu* menu() const { return m_menu; }
    QAction* recordingMenuItem() const { return m_recordingMenuItem; }
    QAction* statusMenuItem() const { return m_statusMenuItem; }
    // The load item, found by its tag.
    QAction* loadModelItem() const;
    ui::IconLook iconLook() const { return m_iconLook; }
    MainAppWindow* mainAppWindow() const { return m_mainAppWindow; }
    RecordingPanelWindow* recordingOverlayWindow() const { return m_recordingOverlayWindow; }
    SettingsView* settingsWindow() const { return m_settingsWindow; }

signals:
    // A load the tray started or waited for has ended (after updateModelMenuItems).
    void modelLoadWaitFinished();

private:
    // Every line of the delegate's three files carries its tag.
    static void log(const QString& message);
    void setupStateObservers();
    void onStateDelivered(const TranscriptionState& state);
    void onModelLoadingDelivered(bool loading);
    // At once when the view model's load ends, so the tray never shows a load that is over.
    void modelLoadEnded();
    void setupStatusBar();
    void setupMenu();
    QMenu* buildLanguageMenu();
    void setIconLook(ui::IconLook look);
    // Updates the menu when the running load ends (at once when none runs).
    void waitForModelLoad();
    // The model in use, else what the running load does, else "No model loaded".
    QString modelStatusLine() const;
    // The load item offers the chosen model until it is the one in use; during its own load it
    // says whether it downloads or loads.
    void refreshLoadItem();

    Environment m_env;
    bool m_waitingForModelLoad = false;
    // A load's start or end has reached the tray (the first value then needs no delivery).
    bool m_loadingDelivered = false;
    QSystemTrayIcon* m_statusItem = nullptr;
    QMenu* m_menu = nullptr;
    std::unique_ptr<DictationControl> m_viewModel;
    QAction* m_recordingMenuItem = nullptr;
    QAction* m_statusMenuItem = nullptr;
    QPointer<MainAppWindow> m_mainAppWindow;
    QPointer<RecordingPanelWindow> m_recordingOverlayWindow;
    QPointer<SettingsView> m_settingsWindow;
    QList<QMetaObject::Connection> m_cancellables;
    ui::IconLook m_iconLook = ui::IconLook::idle;
};
