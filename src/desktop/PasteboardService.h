#pragma once

#include <chrono>
#include <optional>

#include <QObject>
#include <QString>

#include <QCoroTask>

#include "platform/WindowFocus.h"

class UserSettings;

namespace platform {
class AccessibilityQuery;
class Clipboard;
class Clock;
class KeyInjector;
class UserDefaults;
} // namespace platform

// Delivers dictated text: names the window that is in front when a recording starts, copies
// the text to the clipboard and, with auto-paste on and synthetic input possible, brings
// that window back and sends it Ctrl+V (Shift+Insert to a terminal, which pastes the
// primary selection: the text goes there too). The copied text stays on the clipboard.
class PasteboardService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        std::optional<QString> lastCopiedText READ lastCopiedText NOTIFY lastCopiedTextChanged)
    Q_PROPERTY(bool isPasting READ isPasting NOTIFY isPastingChanged)
public:
    static inline const QString askedAccessibilityKey
        = QStringLiteral("hasAskedAccessibilityPermission");
    static constexpr double accessibilityCacheTimeout = 5.0;

    PasteboardService(UserSettings& settings, platform::UserDefaults& store, platform::Clock& clock,
        platform::Clipboard& clipboard, platform::WindowFocus& windows, platform::KeyInjector& keys,
        platform::AccessibilityQuery& accessibility, QObject* parent = nullptr);

    std::optional<QString> lastCopiedText() const { return m_lastCopiedText; }
    bool isPasting() const { return m_isPasting; }
    // The window in front now, the paste target of a dictation that starts now (nothing: none
    // or one of ours). The caller keeps it: each dictation owns its own target until its paste.
    std::optional<platform::WindowInfo> saveActiveApp();
    void copyToClipboard(const QString& text);
    // Pastes into `target` (nothing: into whatever is in front). Returns when the whole
    // sequence has ended.
    QCoro::Task<> copyAndPaste(QString text, std::optional<platform::WindowInfo> target);

signals:
    void lastCopiedTextChanged(const std::optional<QString>& value);
    void isPastingChanged(bool value);
    // The remembered window was closed before the paste: nothing was pasted and the text
    // is on the clipboard (and the primary selection). `terminal`: it was a terminal, where
    // the user pastes with Shift+Insert.
    void targetWindowClosed(const QString& name, bool terminal);

private:
    bool hasAccessibilityPermission();
    // Waits until the keyboard focus is on `target`, at most `budget`; whether it got there.
    QCoro::Task<bool> waitForFocus(platform::WindowInfo target, std::chrono::milliseconds budget);
    // True (and the sequence ends: logged, announced) when the remembered window no longer
    // exists; pasting then would type into whatever is in front.
    bool abandonClosedTarget(const std::optional<platform::WindowInfo>& target);
    // Shift+Insert in place of Ctrl+V for a terminal.
    bool postCommandV(bool terminal);
    void setPasting(bool value);

    UserSettings& m_settings;
    platform::UserDefaults& m_store;
    platform::Clock& m_clock;
    platform::Clipboard& m_clipboard;
    platform::WindowFocus& m_windows;
    platform::KeyInjector& m_keys;
    platform::AccessibilityQuery& m_accessibility;

    std::optional<QString> m_lastCopiedText;
    bool m_isPasting = false;
    std::optional<bool> m_cachedAccessibilityStatus;
    std::optional<qint64> m_lastAccessibilityCheckMs; // on the clock's monotonic scale
};
