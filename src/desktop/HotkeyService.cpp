/*
 * Binds the three named global shortcuts to the dictation callbacks and keeps two observable
 * flags: hotkey pressed and push-to-talk active. The constructor declares the names, stores
 * default combinations where none is stored, and attaches key handlers that queue the real
 * handling onto the service's thread. The main shortcut's key down and key up act by the recording
 * mode read at handling time: push-to-talk starts on down and stops on up, and the other modes
 * toggle on down. The cancel shortcut stays disabled outside a dictation unless its combination
 * carries a modifier.
 */
#include "desktop/HotkeyService.h"

#include <QPointer>

#include "settings/UserSettings.h"
#include "platform/AccessibilityQuery.h"
#include "platform/GlobalShortcuts.h"
#include "platform/Log.h"

using platform::KeyCombination;
using platform::logOut;
using platform::logSystem;

namespace {

QString setOrNil(const std::function<void()>& callback)
{
    return callback ? QStringLiteral("set") : QStringLiteral("nil");
}

// The key-up log uses this case name, while the key-down logs use rawValue.
QString caseName(RecordingMode mode)
{
    switch (mode) {
    case RecordingMode::pushToTalk:
        return QStringLiteral("pushToTalk");
    case RecordingMode::toggle:
        return QStringLiteral("toggle");
    case RecordingMode::voiceActivated:
        return QStringLiteral("voiceActivated");
    }
    return {};
}

} // namespace

KeyCombination HotkeyService::defaultCombination(const QString& name)
{
    // Any name other than the two main ones, cancelRecording included, gets a combination with no
    // modifier flags, which updateCancelRegistration treats as a bare key.
    constexpr quint32 controlShift = KeyCombination::controlFlag | KeyCombination::shiftFlag;
    if (name == pushToTalk) return KeyCombination::fromEventFlags(49, controlShift);
    if (name == toggleRecording) return KeyCombination::fromEventFlags(15, controlShift);
    return KeyCombination::fromEventFlags(53, 0);
}

HotkeyService::HotkeyService(platform::GlobalShortcuts& shortcuts, UserSettings& settings,
    platform::AccessibilityQuery& accessibility, QObject* parent)
    : QObject(parent)
    , m_shortcuts(shortcuts)
    , m_settings(settings)
{
    logSystem(QStringLiteral("[HotkeyService] Initializing..."));
    // Decided before declaring, so that Escape is never grabbed, not even for a moment.
    updateCancelRegistration();
    // Every combination change is relayed as combinationChanged. A change to cancelRecording first
    // re-decides its enablement, since the new combination may have gained or lost modifiers.
    connect(&m_shortcuts, &platform::GlobalShortcuts::shortcutChanged, this,
        [this](const QString& name) {
            if (name == cancelRecording) updateCancelRegistration();
            emit combinationChanged(name);
        });
    for (const auto& name : { pushToTalk, toggleRecording, cancelRecording })
        m_shortcuts.declare(name);
    storeDefaults();
    registerHandlers();
    // isTrusted(false) is queried only for this log line; its answer is not kept.
    logSystem(QStringLiteral("[HotkeyService] Initialized. Accessibility enabled: %1")
                  .arg(accessibility.isTrusted(false) ? 1 : 0));
}

void HotkeyService::storeDefaults()
{
    // A stored combination, the user's or an earlier default, stays as it is.
    for (const auto& name : { pushToTalk, toggleRecording, cancelRecording })
        if (!m_shortcuts.loadCombination(name))
            m_shortcuts.setCombination(defaultCombination(name), name);
}

namespace {

// Logs are read too: the main shortcut as the desktop writes it, as it is set now.
QString shortcutForLog(const QPointer<HotkeyService>& service)
{
    // A destroyed service (null QPointer) or a cleared shortcut falls back to the fixed default
    // text.
    const auto combination
        = service ? service->combination(HotkeyService::pushToTalk) : std::nullopt;
    return combination ? combination->nativeText() : QStringLiteral("Ctrl+Shift+Space");
}

} // namespace

void HotkeyService::registerHandlers()
{
    // The component keeps these for the life of the process; each holds the service weakly.
    QPointer<HotkeyService> self(this);
    // Each handler only queues the handling with Qt::QueuedConnection, so the platform callback
    // returns at once and the work runs later on the service's thread, in arrival order. A service
    // already gone is skipped by the QPointer check.
    m_shortcuts.onKeyDown(toggleRecording, [self] {
        if (self)
            QMetaObject::invokeMethod(
                self, &HotkeyService::handleToggleRecording, Qt::QueuedConnection);
    });
    m_shortcuts.onKeyDown(cancelRecording, [self] {
        if (self)
            QMetaObject::invokeMethod(self, &HotkeyService::handleCancel, Qt::QueuedConnection);
    });
    m_shortcuts.onKeyDown(pushToTalk, [self] {
        // The log line is written even when the service is gone, with "nil" in place of the mode.
        logOut(QStringLiteral("[HotkeyService] ") + shortcutForLog(self)
            + QStringLiteral(" KEY DOWN - mode: ")
            + (self ? rawValue(self->m_settings.recordingMode()) : QStringLiteral("nil")));
        if (self)
            QMetaObject::invokeMethod(
                self, &HotkeyService::handleMainShortcutKeyDown, Qt::QueuedConnection);
    });
    // Only the main shortcut acts on key up; the toggle and cancel shortcuts act on key down
    // alone.
    m_shortcuts.onKeyUp(pushToTalk, [self] {
        logOut(QStringLiteral("[HotkeyService] ") + shortcutForLog(self)
            + QStringLiteral(" KEY UP - mode: ")
            + (self ? rawValue(self->m_settings.recordingMode()) : QStringLiteral("nil")));
        if (self)
            QMetaObject::invokeMethod(
                self, &HotkeyService::handleMainShortcutKeyUp, Qt::QueuedConnection);
    });
}

void HotkeyService::resetToDefaults()
{
    // Resetting each name before storeDefaults lets it store the default wherever the reset left
    // no combination.
    for (const auto& name : { pushToTalk, toggleRecording, cancelRecording })
        m_shortcuts.reset({ name });
    storeDefaults();
    // The actions attached at start-up stay attached: attaching them again would run each
    // press twice.
}

std::optional<KeyCombination> HotkeyService::combination(const QString& name) const
{
    return m_shortcuts.combination(name);
}

void HotkeyService::setDictationActive(bool active)
{
    // Repeated reports of the same state return here, so the registration changes only on a real
    // transition.
    if (active == m_dictationActive) return;
    m_dictationActive = active;
    updateCancelRegistration();
}

void HotkeyService::updateCancelRegistration()
{
    const auto combination = m_shortcuts.combination(cancelRecording);
    // A cleared cancel shortcut also counts as bare. A combination with modifiers 0 is enabled
    // only while dictation is active; one with Control is enabled at all times.
    const bool bareKey = !combination || combination->carbonModifiers == 0;
    m_shortcuts.setEnabled(cancelRecording, m_dictationActive || !bareKey);
}

void HotkeyService::handleToggleRecording()
{
    logOut(QStringLiteral("[HotkeyService] handleToggleRecording called"));
    if (onRecordingToggle) onRecordingToggle();
}

void HotkeyService::handleCancel()
{
    // Both flags are cleared before the callback, so a key up after a cancelled push-to-talk finds
    // it inactive and does not call onRecordingStop.
    setPushToTalkActive(false);
    setHotkeyPressed(false);
    if (onRecordingCancel) onRecordingCancel();
}

void HotkeyService::handleMainShortcutKeyDown()
{
    logSystem(QStringLiteral("[HotkeyService] handleMainShortcutKeyDown - mode: %1")
                  .arg(rawValue(m_settings.recordingMode())));
    logSystem(QStringLiteral("[HotkeyService] onRecordingStart: %1, onRecordingToggle: %2")
                  .arg(setOrNil(onRecordingStart), setOrNil(onRecordingToggle)));
    // The mode is read on each press, so a change in settings applies from the next key down.
    switch (m_settings.recordingMode()) {
    case RecordingMode::pushToTalk:
        // A further key down before the key up is ignored, so one hold calls onRecordingStart
        // once.
        if (m_isPushToTalkActive) {
            logOut(QStringLiteral("[HotkeyService] Already in push-to-talk, ignoring"));
            return;
        }
        setPushToTalkActive(true);
        setHotkeyPressed(true);
        logOut(QStringLiteral("[HotkeyService] Calling onRecordingStart (push-to-talk mode)..."));
        if (onRecordingStart) {
            onRecordingStart();
            logOut(QStringLiteral("[HotkeyService] onRecordingStart callback executed"));
        } else {
            logOut(QStringLiteral("[HotkeyService] ERROR: onRecordingStart is nil!"));
        }
        return;
    // Toggle and voice-activated modes act alike on key down: they set the pressed flag and call
    // onRecordingToggle. Only the log channel differs.
    case RecordingMode::toggle:
        setHotkeyPressed(true);
        logSystem(QStringLiteral("[HotkeyService] Calling onRecordingToggle (toggle mode)..."));
        if (onRecordingToggle) {
            onRecordingToggle();
            logSystem(QStringLiteral("[HotkeyService] onRecordingToggle callback executed"));
        } else {
            logSystem(QStringLiteral("[HotkeyService] ERROR: onRecordingToggle is nil!"));
        }
        return;
    case RecordingMode::voiceActivated:
        setHotkeyPressed(true);
        logOut(
            QStringLiteral("[HotkeyService] Calling onRecordingToggle (voice activated mode)..."));
        if (onRecordingToggle) {
            onRecordingToggle();
            logOut(QStringLiteral("[HotkeyService] onRecordingToggle callback executed"));
        } else {
            logOut(QStringLiteral("[HotkeyService] ERROR: onRecordingToggle is nil!"));
        }
        return;
    }
}

void HotkeyService::handleMainShortcutKeyUp()
{
    const RecordingMode mode = m_settings.recordingMode();
    logOut(QStringLiteral("[HotkeyService] handleMainShortcutKeyUp - mode: ") + caseName(mode));
    // Outside push-to-talk, key up only clears the pressed flag; the toggle already happened on
    // key down.
    if (mode != RecordingMode::pushToTalk) {
        setHotkeyPressed(false);
        return;
    }
    // Without an active push-to-talk, for example after handleCancel cleared it while the key was
    // held, key up does nothing.
    if (!m_isPushToTalkActive) return;
    setPushToTalkActive(false);
    setHotkeyPressed(false);
    logOut(QStringLiteral("[HotkeyService] Stopping recording (push-to-talk mode)"));
    if (onRecordingStop) onRecordingStop();
}

void HotkeyService::setHotkeyPressed(bool value)
{
    // Both setters emit only on a real change, so a repeated value sends no property notification.
    if (value == m_isHotkeyPressed) return;
    m_isHotkeyPressed = value;
    emit isHotkeyPressedChanged(value);
}

void HotkeyService::setPushToTalkActive(bool value)
{
    if (value == m_isPushToTalkActive) return;
    m_isPushToTalkActive = value;
    emit isPushToTalkActiveChanged(value);
}
