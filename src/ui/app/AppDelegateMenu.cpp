// The status item, its menu and the reactions that set their looks and texts.
#include "ui/app/AppDelegate.h"

#include <QActionGroup>
#include <QMenu>

#include "settings/UserSettings.h"
#include "desktop/HotkeyService.h"
#include "desktop/LinuxWording.h"
#include "platform/Log.h"
#include "dictation/DictationControl.h"
#include "ui/app/StatusMenuTexts.h"

namespace {

// Property name that marks an action so loadModelItem can find the load item by value instead of
// keeping a pointer to it.
constexpr const char* kTag = "tag";

} // namespace

// Doubles every '&': "Download & Load Model" becomes "Download && Load Model", which the menu
// shows with a single '&' and no mnemonic.
QString AppDelegate::menuTitle(const QString& title)
{
    return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Without a view model the default push-to-talk combination is named, so the title carries a
// shortcut even before one exists; an empty optional is passed on as is.
QString AppDelegate::recordItemTitle(bool recording) const
{
    const std::optional<platform::KeyCombination> shortcut = m_viewModel
        ? m_viewModel->mainShortcut()
        : HotkeyService::defaultCombination(HotkeyService::pushToTalk);
    return LinuxWording::text(
        recording ? StatusMenuTexts::stopRecording : StatusMenuTexts::startRecording, shortcut);
}

QString AppDelegate::shownTitle(const QAction* item)
{
    // Reverses menuTitle, so "A && B" gives "A & B"; a null action gives an empty string.
    return item ? QString(item->text()).replace(QStringLiteral("&&"), QStringLiteral("&"))
                : QString();
}

void AppDelegate::setupStatusBar()
{
    // Parented to the delegate, which also deletes it explicitly in its destructor before the
    // menu.
    m_statusItem = new QSystemTrayIcon(this);
    // The icon and tooltip are set before the item is shown, so it never appears without a glyph.
    setIconLook(ui::IconLook::idle);
    // A right click pops the menu up (the tray host does that for a context menu); every
    // other click opens the main window.
    connect(m_statusItem, &QSystemTrayIcon::activated, this, &AppDelegate::statusBarButtonClicked);
    setupMenu();
    m_statusItem->setContextMenu(m_menu);
    // Shown also without a tray host: the icon appears once one starts.
    m_statusItem->show();
    // An empty availability function counts as a tray being present.
    if (m_env.isSystemTrayAvailable && !m_env.isSystemTrayAvailable()) {
        // Without a tray the app would run with no way to reach it.
        log(QStringLiteral("No system tray available: showing the main window; the status "
                           "icon appears when a tray starts"));
        showMainAppWindow();
    }
}

void AppDelegate::setIconLook(ui::IconLook look)
{
    m_iconLook = look;
    if (!m_statusItem) return;
    m_statusItem->setIcon(ui::statusIcon(look));
    m_statusItem->setToolTip(ui::accessibilityDescription(look));
}

void AppDelegate::statusBarButtonClicked(QSystemTrayIcon::ActivationReason reason)
{
    // Context returns because the tray host opens the context menu itself; Unknown activations do
    // nothing.
    switch (reason) {
    case QSystemTrayIcon::Unknown:
    case QSystemTrayIcon::Context:
        return;
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::MiddleClick:
        showMainAppWindow();
        return;
    }
}

void AppDelegate::setupMenu()
{
    using namespace StatusMenuTexts;
    // Created without a parent; the destructor deletes it after the tray icon.
    m_menu = new QMenu;
    auto* open = m_menu->addAction(menuTitle(openApp), this, &AppDelegate::showMainAppWindowAction);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    if (m_env.hasUpdateFeed) {
        m_menu->addAction(
            menuTitle(StatusMenuTexts::checkForUpdates), this, &AppDelegate::checkForUpdates);
    } else {
        // With no update feed the entry is a disabled label with no slot.
        m_menu->addAction(menuTitle(StatusMenuTexts::noUpdateFeed))->setEnabled(false);
    }
    m_menu->addSeparator();
    // The status and record items are kept as members for later text changes; the load item is
    // found by its tag instead.
    m_statusMenuItem = m_menu->addAction(menuTitle(noModelLoaded));
    m_statusMenuItem->setEnabled(false);
    m_menu->addSeparator();
    m_recordingMenuItem = m_menu->addAction(
        menuTitle(recordItemTitle(false)), this, &AppDelegate::toggleRecordingMenuAction);
    // Enabled only when a view model exists and reports ready; updateMenu and updateModelMenuItems
    // re-evaluate it later.
    m_recordingMenuItem->setEnabled(m_viewModel && m_viewModel->isReady());
    m_menu->addSeparator();
    QMenu* languageMenu = buildLanguageMenu();
    languageMenu->setTitle(menuTitle(languages));
    m_menu->addMenu(languageMenu);
    auto* load
        = m_menu->addAction(menuTitle(downloadAndLoad), this, &AppDelegate::loadModelClicked);
    load->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // loadModelItem searches only m_menu's direct actions, so this tag must stay on a top-level
    // item.
    load->setProperty(kTag, loadModelTag);

    // Owned by m_menu, so it is deleted with it.
    auto* modelMenu = new QMenu(menuTitle(StatusMenuTexts::selectModel), m_menu);
    for (const auto variant : menuModels()) {
        auto* item = modelMenu->addAction(menuTitle(displayName(variant)));
        item->setData(QVariant::fromValue(variant));
        item->setCheckable(true);
        // The mark follows the chosen model in the settings, not the model in use.
        item->setChecked(variant == m_env.services.settings.selectedModel());
        // The action is captured so selectModel can read its variant; the connection ends with the
        // action, which is its sender.
        connect(item, &QAction::triggered, this, [this, item] { selectModel(item); });
    }
    // A change that fails gives the choice back to the model in use: the marks follow.
    connect(&m_env.services.settings, &UserSettings::selectedModelChanged, modelMenu,
        [modelMenu](WhisperModelVariant selected) {
            // Actions whose data holds no model variant are left alone.
            for (QAction* item : modelMenu->actions())
                if (item->data().metaType() == QMetaType::fromType<WhisperModelVariant>())
                    item->setChecked(item->data().value<WhisperModelVariant>() == selected);
        });
    // The load item is re-evaluated on every change of the choice, including one made outside this
    // menu.
    connect(&m_env.services.settings, &UserSettings::selectedModelChanged, this,
        &AppDelegate::refreshLoadItem);
    m_menu->addMenu(modelMenu);
    m_menu->addSeparator();
    // The desktop has no settings command of its own: the window opens from here.
    m_menu->addAction(menuTitle(StatusMenuTexts::settings), this, &AppDelegate::showSettingsWindow);
    auto* quitItem = m_menu->addAction(menuTitle(quit), this, &AppDelegate::quitApp);
    quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

QMenu* AppDelegate::buildLanguageMenu()
{
    // Parented to m_menu and titled by setupMenu; the entries come as auto-detect, six fixed
    // languages, then otherLanguages(), with separators between the groups.
    auto* menu = new QMenu(m_menu);
    const auto current = m_env.services.settings.transcriptionLanguage();
    auto addLanguage = [&](TranscriptionLanguage language) {
        auto* item = menu->addAction(menuTitle(StatusMenuTexts::languageTitle(language)));
        item->setData(QVariant::fromValue(language));
        item->setCheckable(true);
        // The mark compares the raw values of this language and the stored one.
        item->setChecked(rawValue(language) == rawValue(current));
        connect(item, &QAction::triggered, this, [this, item] { selectLanguage(item); });
    };
    addLanguage(TranscriptionLanguage::autoDetect);
    menu->addSeparator();
    for (const auto language : { TranscriptionLanguage::english, TranscriptionLanguage::spanish,
             TranscriptionLanguage::french, TranscriptionLanguage::german,
             TranscriptionLanguage::chinese, TranscriptionLanguage::japanese })
        addLanguage(language);
    menu->addSeparator();
    for (const auto language : otherLanguages())
        addLanguage(language);
    return menu;
}

QAction* AppDelegate::loadModelItem() const
{
    // The first direct action whose tag equals the load tag wins; an action without the property
    // reads as 0.
    if (!m_menu) return nullptr;
    for (QAction* item : m_menu->actions())
        if (item->property(kTag).toInt() == StatusMenuTexts::loadModelTag) return item;
    return nullptr;
}

namespace {

QMenu* menuOf(QAction* sender)
{
    // Returns the first menu the action was added to, or null; for these actions that is the
    // submenu holding them.
    for (QObject* object : sender->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(object)) return menu;
    return nullptr;
}

} // namespace

void AppDelegate::selectLanguage(QAction* sender)
{
    // A null sender or data of any other type leaves the setting unchanged.
    if (!sender || sender->data().metaType() != QMetaType::fromType<TranscriptionLanguage>())
        return;
    const auto language = sender->data().value<TranscriptionLanguage>();
    m_env.services.settings.setTranscriptionLanguage(language);
    log(QStringLiteral("Language changed to: ") + displayName(language));
    // The marks are set by hand over the sender's menu: the chosen language is checked and every
    // other language unchecked; separators carry no language and are skipped.
    if (QMenu* menu = menuOf(sender)) {
        for (QAction* item : menu->actions()) {
            if (item->data().metaType() != QMetaType::fromType<TranscriptionLanguage>()) continue;
            item->setChecked(
                rawValue(item->data().value<TranscriptionLanguage>()) == rawValue(language));
        }
    }
}

void AppDelegate::selectModel(QAction* sender)
{
    // A null sender or data that is not a model variant changes nothing.
    if (!sender || sender->data().metaType() != QMetaType::fromType<WhisperModelVariant>()) return;
    const auto variant = sender->data().value<WhisperModelVariant>();
    m_env.services.settings.setSelectedModel(variant);
    if (QMenu* menu = menuOf(sender)) {
        for (QAction* item : menu->actions()) {
            // An action with no model data counts as different and is unchecked.
            const bool same = item->data().metaType() == QMetaType::fromType<WhisperModelVariant>()
                && rawValue(item->data().value<WhisperModelVariant>()) == rawValue(variant);
            item->setChecked(same);
        }
    }
    // The pick waits for "Download & Load Model": the model in use stays named and dictating.
    refreshLoadItem();
}

void AppDelegate::loadModelClicked()
{
    log(QStringLiteral("Load Model clicked"));
    // Without a view model the click does nothing, not even a menu update.
    if (!m_viewModel) return;
    // The load item and status line are both refreshed right after the start, so they read the
    // load state the call just began.
    m_viewModel->startModelLoad();
    refreshLoadItem();
    if (m_statusMenuItem) m_statusMenuItem->setText(menuTitle(modelStatusLine()));
    waitForModelLoad();
}

QString AppDelegate::modelStatusLine() const
{
    // Checked in order: a loaded model by name, a running load as downloading or loading, a failed
    // load, then modelStatus for whatever loadedModel gives.
    if (!m_viewModel) return StatusMenuTexts::noModelLoaded;
    if (m_viewModel->isModelLoaded() && m_viewModel->loadedModel())
        return displayName(*m_viewModel->loadedModel());
    if (m_viewModel->isModelLoading())
        return m_viewModel->isFetchingModel() ? StatusMenuTexts::downloadingModel
                                              : StatusMenuTexts::loadingModel;
    // Said by whichever refresh comes last after the load.
    if (!m_viewModel->isModelLoaded() && m_viewModel->modelLoadError())
        return StatusMenuTexts::loadFailed;
    return StatusMenuTexts::modelStatus(m_viewModel->loadedModel());
}

void AppDelegate::refreshLoadItem()
{
    QAction* load = loadModelItem();
    if (!load) return;
    const WhisperModelVariant chosen = m_env.services.settings.selectedModel();
    const bool loading = m_viewModel && m_viewModel->isModelLoading();
    // The loading texts appear only when the running load is for the chosen model; a load that
    // reports no model counts as the chosen one. Example: with B chosen while A loads, the last
    // branch runs and offers B.
    if (loading && m_viewModel->loadingModel().value_or(chosen) == chosen) {
        load->setText(menuTitle(m_viewModel->isFetchingModel() ? StatusMenuTexts::downloading
                                                               : StatusMenuTexts::loading));
        load->setEnabled(false);
    } else if (!loading && m_viewModel && m_viewModel->isReady()
        && m_viewModel->loadedModel() == chosen) {
        // Disabled once the chosen model is the ready one in use, so the same model cannot be
        // loaded again.
        load->setText(menuTitle(StatusMenuTexts::modelLoaded));
        load->setEnabled(false);
    } else {
        // Every other case, including a different model in use or a load for another model, offers
        // a new download and load.
        load->setText(menuTitle(StatusMenuTexts::downloadAndLoad));
        load->setEnabled(true);
    }
}

void AppDelegate::updateModelMenuItems()
{
    // Unlike updateMenu, this shows the failure text whenever the view model is not ready, which
    // is why it runs only when a wait has ended.
    const bool ready = m_viewModel && m_viewModel->isReady();
    refreshLoadItem();
    if (m_statusMenuItem) {
        m_statusMenuItem->setText(
            menuTitle(ready ? StatusMenuTexts::modelStatus(m_viewModel->loadedModel())
                            : StatusMenuTexts::loadFailed));
    }
    if (m_recordingMenuItem) m_recordingMenuItem->setEnabled(ready);
}

void AppDelegate::showMainAppWindowAction()
{
    showMainAppWindow();
}

void AppDelegate::checkForUpdates()
{
    if (m_env.checkForUpdates) m_env.checkForUpdates();
}

void AppDelegate::toggleRecordingMenuAction()
{
    if (m_viewModel) m_viewModel->toggleRecording();
}

void AppDelegate::handleStateChange(const TranscriptionState& state)
{
    log(QStringLiteral("handleStateChange: ") + StatusMenuTexts::describe(state));
    // Completed and streaming leave the overlay as it is; streaming changes only the log.
    switch (state.kind()) {
    case TranscriptionState::Kind::recording:
        log(QStringLiteral("-> RECORDING: Showing overlay, updating menu"));
        showRecordingOverlay();
        updateMenuForRecording();
        break;
    case TranscriptionState::Kind::processing:
        log(QStringLiteral("-> PROCESSING: Hiding overlay, updating menu"));
        hideRecordingOverlay();
        updateMenuForProcessing();
        break;
    case TranscriptionState::Kind::idle:
        log(QStringLiteral("-> IDLE: Hiding overlay, updating menu"));
        hideRecordingOverlay();
        updateMenu();
        break;
    case TranscriptionState::Kind::completed: {
        // A completed state without a result is handled with a default result.
        const TranscriptionResult result = state.result().value_or(TranscriptionResult());
        log(QStringLiteral("-> COMPLETED: Text length %1").arg(result.text.size()));
        handleTranscriptionComplete(result);
        break;
    }
    case TranscriptionState::Kind::error: {
        const TranscriptionError error = state.errorValue().value_or(TranscriptionError());
        log(QStringLiteral("-> ERROR: ") + StatusMenuTexts::describe(error));
        hideRecordingOverlay();
        handleError(error);
        break;
    }
    case TranscriptionState::Kind::streaming:
        log(QStringLiteral("-> STREAMING: ") + StatusMenuTexts::preview(state.partial()));
        break;
    }
}

void AppDelegate::updateMenu()
{
    // Resets the icon and texts to the idle look; called for the idle, completed and error states
    // and when a load ends outside a dictation.
    setIconLook(ui::IconLook::idle);
    if (m_recordingMenuItem) {
        m_recordingMenuItem->setText(menuTitle(recordItemTitle(false)));
        m_recordingMenuItem->setEnabled(m_viewModel && m_viewModel->isReady());
    }
    if (m_statusMenuItem) m_statusMenuItem->setText(menuTitle(modelStatusLine()));
    refreshLoadItem();
}

void AppDelegate::updateMenuForRecording()
{
    setIconLook(ui::IconLook::recording);
    // Only the texts change; the item keeps its enabled state, so it can stop the recording.
    if (m_recordingMenuItem) m_recordingMenuItem->setText(menuTitle(recordItemTitle(true)));
    if (m_statusMenuItem) m_statusMenuItem->setText(menuTitle(StatusMenuTexts::recording));
}

void AppDelegate::updateMenuForProcessing()
{
    setIconLook(ui::IconLook::processing);
    if (m_recordingMenuItem) {
        m_recordingMenuItem->setText(menuTitle(StatusMenuTexts::processing));
        // Disabled while processing; updateMenu enables it again if the view model is ready.
        m_recordingMenuItem->setEnabled(false);
    }
    if (m_statusMenuItem) m_statusMenuItem->setText(menuTitle(StatusMenuTexts::transcribing));
}

void AppDelegate::handleTranscriptionComplete(const TranscriptionResult& result)
{
    log(QStringLiteral("Transcription complete: ") + StatusMenuTexts::preview(result.text));
    updateMenu();
}

void AppDelegate::handleError(const TranscriptionError& error)
{
    const QString text = StatusMenuTexts::errorText(error);
    log(QStringLiteral("Error: ") + text);
    updateMenu();
    // Overwrites the status line that updateMenu just set, so the error stays shown until the next
    // update.
    if (m_statusMenuItem) m_statusMenuItem->setText(menuTitle(QStringLiteral("Error: ") + text));
}
