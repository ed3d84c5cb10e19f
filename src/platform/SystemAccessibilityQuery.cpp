/*
 * Answers whether Quillmar may type into other windows by asking isAccessibilityTrusted(), and,
 * when it may not and the caller wants a prompt, shows a warning through the Prompter that says
 * why and that the text is on the clipboard.
 */
#include "platform/SystemAccessibilityQuery.h"

#include "platform/AccessibilityTrust.h"
#include "platform/Prompter.h"

namespace platform {

namespace {

QCoro::Task<> explainMissingTrust(Prompter& prompter)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = QStringLiteral("Automatic Pasting Is Not Available");
    // The wording depends on the session: under Wayland it names an X11 session as the way to get
    // pasting and shortcuts in every window; otherwise it says only that this display refuses
    // typing into other windows.
    alert.informativeText = isWaylandSession()
        ? QStringLiteral("Quillmar cannot paste into other windows in a Wayland session. Your "
                         "text is copied to the clipboard: paste it with Ctrl+V. Its shortcuts "
                         "work only while an X11 (XWayland) window has the focus. To use them "
                         "in every window and have your text pasted for you, log in to an X11 "
                         "session (for example \"GNOME on Xorg\").")
        : QStringLiteral("This display does not let Quillmar type into other windows. Your "
                         "text is copied to the clipboard: paste it with Ctrl+V.");
    alert.buttons = { QStringLiteral("OK") };
    co_await prompter.showAlert(alert);
}

} // namespace

SystemAccessibilityQuery::SystemAccessibilityQuery(Prompter& prompter)
    : m_prompter(prompter)
{ }

bool SystemAccessibilityQuery::isTrusted(bool prompt)
{
    const bool trusted = isAccessibilityTrusted();
    if (!trusted && prompt) explainMissingTrust(m_prompter);
    return trusted;
}

} // namespace platform
