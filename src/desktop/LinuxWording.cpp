/*
 * Holds a fixed table of user-facing texts, each keyed by its original wording, and looks texts up
 * by exact match. The one-argument text() returns the table's replacement, or the original when
 * there is none. The two-argument text() also fills in "{shortcut}" from a key combination, or
 * uses the entry's no-shortcut wording when no combination is set. Lookups scan the table from the
 * start, and the first matching entry wins, so a duplicated original would hide the later entry.
 */
#include "desktop/LinuxWording.h"

#include "platform/KeyCombination.h"

namespace LinuxWording {
namespace {

// QString::replace replaces every occurrence of this placeholder literally.
const QString kShortcut = QStringLiteral("{shortcut}");

// Entries are constexpr views of u"" literals with static storage, so the views stay valid for the
// whole run. An entry given two initializers has an empty noShortcutText.
constexpr Entry kTable[] = {
    // The shortcut, wherever it is written out.
    { u"Start Recording (⌃⇧Space)", u"Start Recording ({shortcut})",
        u"Start Recording (no shortcut set)" },
    { u"Stop Recording (⌃⇧Space)", u"Stop Recording ({shortcut})",
        u"Stop Recording (no shortcut set)" },
    { u"Press ⌃⇧Space to start recording", u"Press {shortcut} to start recording",
        u"No shortcut set: use Start Recording to begin" },
    { u"No transcriptions yet. Press ⌃⇧Space to record.",
        u"No transcriptions yet. Press {shortcut} to record.",
        u"No transcriptions yet. No shortcut is set: use Start Recording." },
    { u"Press ⌃⇧Space to record your first transcription",
        u"Press {shortcut} to record your first transcription",
        u"No shortcut set: use Start Recording to record your first transcription" },
    { u"Press ⌃⇧Space to record your first transcription and start tracking your stats.",
        u"Press {shortcut} to record your first transcription and start tracking your stats.",
        u"No shortcut set: use Start Recording to record your first transcription and start "
        u"tracking your stats." },
    { u"Speech model loaded. Press ⌃⇧Space to start recording.",
        u"Speech model loaded. Press {shortcut} to start recording.",
        u"Speech model loaded. No shortcut is set: use Start Recording in the tray menu." },
    { u"⌃⇧Space (press to toggle)", u"{shortcut} (press to toggle)", u"No shortcut set" },
    { u"⌃⇧Space (hold to talk)", u"{shortcut} (hold to talk)", u"No shortcut set" },

    // Where things run and show.
    { u"Free, runs locally on your Mac", u"Free, runs locally on this computer" },
    { u"Use GPU acceleration (ANE)", u"Use GPU acceleration (this build computes on the CPU)" },
    { u"Show in Dock", u"Show in taskbar (no effect on Linux)" },
    { u"No overlay (menu bar only)", u"No overlay (tray icon only)" },
    { u"Show in Finder", u"Show in File Manager" },
    { u"e.g., MacBook", u"e.g., PostgreSQL" },
    // The sound-alike the same example is misheard as.
    { u"e.g., mackbook", u"e.g., postgres" },
    { u"mackbook → MacBook", u"postgres → PostgreSQL" },

    // Microphone access and sound settings.
    { u"Open System Settings > Privacy & Security > Microphone and enable access for Quillmar.",
        u"Open the desktop's sound settings and make sure the microphone is present and not "
        u"muted." },
    { u"Open System Settings > Privacy & Security > Microphone and enable Quillmar.",
        u"Open the desktop's sound settings and make sure the microphone is present and not "
        u"muted." },
    { u"Check microphone permissions in System Settings. The app may not have permission to "
      u"access audio.",
        u"Check the microphone in the desktop's sound settings. The sound server may not offer "
        u"it to Quillmar." },
    { u"Check your microphone volume in System Settings, or speak closer to the microphone.",
        u"Check your microphone volume in the desktop's sound settings, or speak closer to the "
        u"microphone." },
    { u"Your microphone may be muted or disconnected. Check System Settings > Sound > Input.",
        u"Your microphone may be muted or disconnected. Check the input in the desktop's sound "
        u"settings." },
    { u"Connect a microphone or check that your built-in microphone is working in System "
      u"Settings > Sound > Input.",
        u"Connect a microphone or check that your built-in microphone is working in the "
        u"desktop's sound settings." },
    { u"Check microphone permissions. If already granted, try restarting your Mac.",
        u"Check the microphone in the desktop's sound settings. If it is there, try restarting "
        u"this computer." },
    { u"Try restarting Quillmar or your Mac.", u"Try restarting Quillmar or this computer." },
    { u"Check microphone permissions in System Settings > Privacy & Security > Microphone.",
        u"Check the microphone in the desktop's sound settings." },
    { u"Microphone access denied. Please grant permission in System Settings.",
        u"Microphone access denied. Please allow it in the desktop's sound settings." },
    { u"Microphone permission denied. Please enable in System Settings > Privacy & Security > "
      u"Microphone.",
        u"Microphone permission denied. Please allow it in the desktop's sound settings." },
    { u"Please enable microphone access in System Settings > Privacy & Security > Microphone.",
        u"Please allow microphone access in the desktop's sound settings." },

    // Synthetic input: on Linux, an X11 session with the XTEST extension.
    { u"Accessibility Permission Missing", u"X11 Session Required" },
    { u"Global hotkeys and auto-paste may not work without accessibility permission.",
        u"Global hotkeys and auto-paste may not work outside an X11 session with the XTEST "
        u"extension." },
    { u"Accessibility permission required", u"Auto-paste needs an X11 session" },
    { u"Open System Settings > Privacy & Security > Accessibility and enable Quillmar.",
        u"Log in to an X11 session (e.g. \"GNOME on Xorg\"): under Wayland, shortcuts work only "
        u"in X11 (XWayland) windows." },

    // The permission alert.
    { u"Please grant permission in System Settings.",
        u"Please allow it in the desktop's sound settings." },
    { u"Open System Settings", u"Open Sound Settings" },
};

} // namespace

// The span covers kTable's static storage, so it stays valid for the life of the process, and its
// size is the number of entries.
std::span<const Entry> table()
{
    return kTable;
}

QString text(QStringView original)
{
    // Comparison is exact QStringView equality: a text that differs by a single character, in case
    // or in spacing is not found.
    for (const Entry& entry : kTable)
        if (entry.original == original) return entry.linuxText.toString();
    // Unmatched texts are copied back as they are, so any readable text can be passed through
    // here.
    return original.toString();
}

QString text(QStringView original, const std::optional<platform::KeyCombination>& shortcut)
{
    // With a combination, the Linux text is looked up first, and then every "{shortcut}" is
    // replaced with nativeText(). For example, "{shortcut} (hold to talk)" becomes the
    // combination's native text followed by " (hold to talk)". A text without the placeholder
    // comes back exactly as text() gives it.
    if (shortcut) return text(original).replace(kShortcut, shortcut->nativeText());
    // With no combination, the entry's noShortcutText is used when it is non-empty. Entries
    // without one, and texts not in the table, fall back to the plain lookup below.
    for (const Entry& entry : kTable)
        if (entry.original == original && !entry.noShortcutText.isEmpty())
            return entry.noShortcutText.toString();
    return text(original);
}

} // namespace LinuxWording
