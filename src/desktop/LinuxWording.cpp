#include "desktop/LinuxWording.h"

#include "platform/KeyCombination.h"

namespace LinuxWording {
namespace {

const QString kShortcut = QStringLiteral("{shortcut}");

constexpr Entry kTable[] = {
    // The shortcut, wherever it is written out.
    { u"Start Recording (⌃⇧Space)", u"Start Recording ({shortcut})" },
    { u"Stop Recording (⌃⇧Space)", u"Stop Recording ({shortcut})" },
    { u"Press ⌃⇧Space to start recording", u"Press {shortcut} to start recording" },
    { u"No transcriptions yet. Press ⌃⇧Space to record.",
        u"No transcriptions yet. Press {shortcut} to record." },
    { u"Press ⌃⇧Space to record your first transcription",
        u"Press {shortcut} to record your first transcription" },
    { u"Press ⌃⇧Space to record your first transcription and start tracking your stats.",
        u"Press {shortcut} to record your first transcription and start tracking your stats." },
    { u"Speech model loaded. Press ⌃⇧Space to start recording.",
        u"Speech model loaded. Press {shortcut} to start recording." },
    { u"⌃⇧Space (press to toggle)", u"{shortcut} (press to toggle)" },

    // Where things run and show.
    { u"Free, runs locally on your Mac", u"Free, runs locally on this computer" },
    { u"Use GPU acceleration (ANE)", u"Use GPU acceleration (this build computes on the CPU)" },
    { u"Show in Dock", u"Show in taskbar (no effect on Linux)" },
    { u"No overlay (menu bar only)", u"No overlay (tray icon only)" },
    { u"Show in Finder", u"Show in File Manager" },
    { u"e.g., MacBook", u"e.g., PostgreSQL" },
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
    { u"Open System Settings > Privacy & Security > Accessibility and enable Quillmar.",
        u"Log into an X11 session (for example \"GNOME on Xorg\"): global shortcuts and "
        u"auto-paste need X11 with the XTEST extension." },

    // The permission alert.
    { u"Please grant permission in System Settings.",
        u"Please allow it in the desktop's sound settings." },
    { u"Open System Settings", u"Open Sound Settings" },
};

} // namespace

std::span<const Entry> table()
{
    return kTable;
}

QString text(QStringView original)
{
    for (const Entry& entry : kTable)
        if (entry.original == original) return entry.linuxText.toString();
    return original.toString();
}

QString text(QStringView original, const platform::KeyCombination& shortcut)
{
    return text(original).replace(kShortcut, shortcut.nativeText());
}

} // namespace LinuxWording
