/*
 * Copies dictated text to the clipboard and, when auto-paste is on, sends a paste keystroke into a
 * remembered window. saveActiveApp picks the target when dictation starts. copyAndPaste copies
 * through copyToClipboard, then checks the setting and the accessibility trust, which is cached
 * for accessibilityCacheTimeout seconds. It then activates the target, polls for its focus with
 * waitForFocus, checks again that the window still exists, and posts the keys through
 * postCommandV. Once setPasting(true) has run, both exits clear isPasting: abandonClosedTarget or
 * the final setPasting(false).
 */
#include "desktop/PasteboardService.h"

#include <algorithm>
#include <chrono>

#include "settings/UserSettings.h"
#include "platform/AccessibilityQuery.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/KeyInjector.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "desktop/TerminalWindows.h"
#include "desktop/TextTruncation.h"

using namespace std::chrono_literals;
using platform::logOut;
using platform::logSystem;

namespace {

QString nameOr(const std::optional<platform::WindowInfo>& window, const QString& fallback)
{
    // Gives the fallback both for no window and for a window with an empty name, so log lines and
    // signals never show a blank name.
    return window && !window->name.isEmpty() ? window->name : fallback;
}

bool isTerminal(const std::optional<platform::WindowInfo>& window)
{
    // No window counts as not a terminal, so the plain Ctrl+V path is the default.
    return window && isTerminalWindow(*window);
}

} // namespace

PasteboardService::PasteboardService(UserSettings& settings, platform::UserDefaults& store,
    platform::Clock& clock, platform::Clipboard& clipboard, platform::WindowFocus& windows,
    platform::KeyInjector& keys, platform::AccessibilityQuery& accessibility, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_store(store)
    , m_clock(clock)
    , m_clipboard(clipboard)
    , m_windows(windows)
    , m_keys(keys)
    , m_accessibility(accessibility)
{
    // Seeds the cache without prompting, so a hasAccessibilityPermission call within the timeout
    // of construction does not ask the platform again.
    m_cachedAccessibilityStatus = m_accessibility.isTrusted(false);
    m_lastAccessibilityCheckMs = m_clock.monotonicMs();
}

std::optional<platform::WindowInfo> PasteboardService::saveActiveApp()
{
    const auto front = m_windows.frontmostWindow();
    // Our own windows (the main window, a dialog) are never the paste target.
    if (front && m_windows.isOwnWindow(*front)) return std::nullopt;
    logOut(QStringLiteral("[PasteboardService] Saved active app: ")
        + nameOr(front, QStringLiteral("none")));
    return front;
}

bool PasteboardService::abandonClosedTarget(const std::optional<platform::WindowInfo>& target)
{
    // With no target there is nothing to abandon: the sequence goes on and pastes into whatever is
    // in front. Only a remembered window that no longer exists ends it.
    if (!target || m_windows.exists(*target)) return false;
    const QString name = nameOr(target, QStringLiteral("unknown"));
    logSystem(QStringLiteral("[PasteboardService] Target window is gone, not pasting: ") + name);
    // Cleared before the signal, so listeners of targetWindowClosed already see isPasting false.
    setPasting(false);
    emit targetWindowClosed(name, isTerminal(target));
    return true;
}

void PasteboardService::copyToClipboard(const QString& text)
{
    QString delivered = text;
    // The space is added only when missing: "hi" becomes "hi ", and "hi " stays as it is.
    // m_lastCopiedText keeps the delivered form, space included.
    if (m_settings.addTrailingSpace() && !delivered.endsWith(u' ')) delivered += u' ';
    m_clipboard.setText(delivered);
    m_lastCopiedText = delivered;
    emit lastCopiedTextChanged(m_lastCopiedText);
}

bool PasteboardService::hasAccessibilityPermission()
{
    const qint64 now = m_clock.monotonicMs();
    // Both cache fields must be set, and the timeout becomes 5000 ms. A check at 10000 ms still
    // serves a call at 15000 ms, but a call at 15001 ms asks the platform again.
    if (m_cachedAccessibilityStatus && m_lastAccessibilityCheckMs
        && now - *m_lastAccessibilityCheckMs <= qint64(accessibilityCacheTimeout * 1000))
        return *m_cachedAccessibilityStatus;
    const bool trusted = m_accessibility.isTrusted(false);
    m_cachedAccessibilityStatus = trusted;
    m_lastAccessibilityCheckMs = now;
    logOut(QStringLiteral("[PasteboardService] Refreshed accessibility cache: ")
        + (trusted ? QStringLiteral("true") : QStringLiteral("false")));
    return trusted;
}

QCoro::Task<> PasteboardService::copyAndPaste(
    QString text, std::optional<platform::WindowInfo> target)
{
    copyToClipboard(text);
    // The copy happens even with auto-paste off; that path never sets isPasting.
    if (!m_settings.autoPasteEnabled()) co_return;

    if (!hasAccessibilityPermission()) {
        logOut(QStringLiteral(
            "[PasteboardService] Accessibility permission not granted, skipping auto-paste"));
        // The flag lives in the store, so the prompt is shown at most once while it stays set. The
        // prompt's result does not update the cache, so a grant is seen only at the next refresh.
        if (m_store.boolean(askedAccessibilityKey).value_or(false)) {
            logOut(QStringLiteral("[PasteboardService] Already prompted for accessibility this "
                                  "session, not prompting again"));
        } else {
            m_store.setBool(askedAccessibilityKey, true);
            logOut(QStringLiteral("[PasteboardService] Prompting for accessibility permission "
                                  "(first time this session)"));
            m_accessibility.isTrusted(true);
        }
        co_return;
    }

    setPasting(true);
    logOut(QStringLiteral("[PasteboardService] Starting auto-paste sequence..."));
    logOut(QStringLiteral("[PasteboardService] Previous app: ")
        + nameOr(target, QStringLiteral("none")));
    logOut(QStringLiteral("[PasteboardService] Clipboard content: ")
        + (m_lastCopiedText ? firstCharacters(*m_lastCopiedText, 50) : QStringLiteral("nil"))
        + QStringLiteral("..."));

    if (abandonClosedTarget(target)) co_return;
    if (target) {
        logSystem(QStringLiteral("[PasteboardService] Activating app: %1")
                      .arg(nameOr(target, QStringLiteral("unknown"))));
        // Users mostly dictate where they type: a target that has the keyboard focus already
        // gets the keys at once. Otherwise they follow as soon as the focus reaches it, within
        // the checks and the pause that a target behind other windows always had.
        bool focused = m_windows.hasInputFocus(*target);
        // If the target already has the focus, attempt starts at 1 and the loop is skipped.
        // Otherwise the target is activated and up to ten 50 ms waits follow, about 500 ms at
        // most. The loop also stops early once the target's id is the frontmost window.
        bool frontmost = focused;
        int attempt = focused ? 1 : 0;
        if (!focused) m_windows.activate(*target);
        while (!frontmost && attempt < 10) {
            ++attempt;
            focused = co_await waitForFocus(*target, 50ms);
            if (focused) {
                frontmost = true;
            } else {
                // The remembered window itself, not only its application, must be in front.
                const auto front = m_windows.frontmostWindow();
                frontmost = front && front->id == target->id;
            }
        }
        if (frontmost)
            logSystem(QStringLiteral("[PasteboardService] App is now frontmost after %1 attempts")
                          .arg(attempt));
        else
            logSystem(QStringLiteral("[PasteboardService] Warning: App may not be frontmost, but "
                                     "continuing with paste"));
        // Runs when the loop ended by window id or gave up without focus: one more wait of up to
        // 200 ms. A focused target gets no extra pause.
        if (!focused) co_await waitForFocus(*target, 200ms);
    } else {
        logSystem(QStringLiteral(
            "[PasteboardService] No previous app to activate, pasting to current frontmost app"));
        // Without a target there is no focus to watch, so a fixed pause stands in for the
        // activation wait.
        co_await m_clock.sleep(200ms);
    }

    // The window may have closed during the waits.
    if (abandonClosedTarget(target)) co_return;
    logSystem(QStringLiteral("[PasteboardService] Executing paste via XTest..."));
    // The terminal check falls back to the current frontmost window. If there is none, Ctrl+V is
    // used.
    postCommandV(isTerminal(target ? target : m_windows.frontmostWindow()));
    co_await m_clock.sleep(150ms);

    logSystem(QStringLiteral("[PasteboardService] Auto-paste completed successfully"));
    setPasting(false);
}

QCoro::Task<bool> PasteboardService::waitForFocus(
    platform::WindowInfo target, std::chrono::milliseconds budget)
{
    // The server is asked often: the focus usually arrives a few milliseconds after the
    // window manager got the activation.
    constexpr std::chrono::milliseconds kPoll { 5 };
    // Checked before the first sleep, so a window that is already focused returns at once. The
    // last sleep is cut to what is left of the budget: 12 ms gives sleeps of 5, 5 and 2.
    if (m_windows.hasInputFocus(target)) co_return true;
    for (std::chrono::milliseconds waited { 0 }; waited < budget; waited += kPoll) {
        co_await m_clock.sleep(std::min(kPoll, budget - waited));
        if (m_windows.hasInputFocus(target)) co_return true;
    }
    co_return false;
}

bool PasteboardService::postCommandV(bool terminal)
{
    using Keys = platform::KeyInjector::PasteKeys;
    // If either preparation step fails, nothing is posted and false is returned.
    switch (m_keys.preparePasteKeys(terminal ? Keys::shiftInsert : Keys::controlV)) {
    case platform::KeyInjector::Readiness::noEventSource:
        logOut(QStringLiteral("[PasteboardService] Failed to create event source"));
        return false;
    case platform::KeyInjector::Readiness::noKeyEvents:
        logOut(QStringLiteral("[PasteboardService] Failed to create key events"));
        return false;
    case platform::KeyInjector::Readiness::ready:
        break;
    }
    logOut(terminal ? QStringLiteral("[PasteboardService] Posting Shift+Insert key events...")
                    : QStringLiteral("[PasteboardService] Posting Ctrl+V key events..."));
    m_keys.postPasteKeys();
    logOut(QStringLiteral("[PasteboardService] Key events posted"));
    return true;
}

void PasteboardService::setPasting(bool value)
{
    // Emits only on a real change, so calling false twice raises a single notification.
    if (value == m_isPasting) return;
    m_isPasting = value;
    emit isPastingChanged(value);
}
