/*
 * Grabs global shortcuts on the root window through the shared X11 connection and turns matching
 * key events into pressed and released signals. Each combination is grabbed once for each of four
 * lock-modifier variants, so Caps Lock and Num Lock do not stop it from matching. m_grabs lists
 * the combinations held now. m_held maps each pressed keycode to its combination until release,
 * which filters out auto-repeat and lets a release match without its modifiers. Without a
 * connection, grab reports unavailable and the other calls do nothing.
 */
#include "platform/X11KeyGrabber.h"

#include "platform/KeyCodeTable.h"
#include "platform/X11Connection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace platform {
namespace {

// Only these bits of an event's state are compared with a grab; lock and other modifier bits are
// masked off.
constexpr unsigned kShortcutModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

} // namespace

X11KeyGrabber::X11KeyGrabber(X11Connection* connection, QObject* parent)
    : KeyGrabber(parent)
    , m_connection(connection)
{
    if (!m_connection) return;
    Display* display = m_connection->display();
    // Held keys then repeat presses without the fake releases in between.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    m_numLockMask = XkbKeysymToModifiers(display, XK_Num_Lock);
    // When no modifier carries Num Lock, Mod2 is assumed.
    if (m_numLockMask == 0) m_numLockMask = Mod2Mask;
    connect(m_connection, &X11Connection::keyEvent, this, &X11KeyGrabber::handleKeyEvent);
}

X11KeyGrabber::~X11KeyGrabber()
{
    // A copy is taken because ungrab removes entries from m_grabs.
    const auto grabs = m_grabs;
    for (const auto& grab : grabs)
        ungrab(grab.combination);
}

X11KeyGrabber& X11KeyGrabber::shared()
{
    // Never deleted. With no X11 display, the grabber holds a null connection.
    static auto* grabber = new X11KeyGrabber(X11Connection::forProcess());
    return *grabber;
}

QList<unsigned> X11KeyGrabber::lockVariants() const
{
    // For example, with Num Lock on Mod2 this gives {0, Lock, Mod2, Lock|Mod2}, added to the
    // shortcut's modifiers.
    return { 0, LockMask, m_numLockMask, LockMask | m_numLockMask };
}

KeyGrabber::GrabResult X11KeyGrabber::grab(const KeyCombination& combination)
{
    if (!m_connection) return GrabResult::unavailable;
    // A combination that is already held is reported as grabbed without sending new requests.
    for (const auto& grab : std::as_const(m_grabs))
        if (grab.combination == combination) return GrabResult::grabbed;
    const auto* key = KeyCodeTable::byCarbonKeyCode(combination.carbonKeyCode);
    const auto modifiers = KeyCodeTable::xModifiers(combination.carbonModifiers);
    // The key is not in the table, or its modifiers have no X equivalent.
    if (!key || !modifiers) return GrabResult::unsupportedKey;
    Display* display = m_connection->display();
    const unsigned keycode = XKeysymToKeycode(display, key->keysym);
    if (keycode == 0) return GrabResult::unsupportedKey;

    const Window root = m_connection->rootWindow();
    const QList<unsigned> variants = lockVariants();
    // All four grabs run under one trap, which returns the first error among them.
    const int error = m_connection->trapErrors([&] {
        for (const unsigned variant : variants)
            XGrabKey(display, int(keycode), *modifiers | variant, root, False, GrabModeAsync,
                GrabModeAsync);
    });
    if (error != 0) {
        // Drop the variants that did succeed, so the key is either ours or not at all.
        m_connection->trapErrors([&] {
            for (const unsigned variant : variants)
                XUngrabKey(display, int(keycode), *modifiers | variant, root);
        });
        // The X server answers BadAccess when another client already holds the grab; any other
        // error counts as an unsupported key.
        return error == BadAccess ? GrabResult::heldByAnotherProgram : GrabResult::unsupportedKey;
    }
    m_grabs.append({ keycode, *modifiers, combination });
    return GrabResult::grabbed;
}

void X11KeyGrabber::ungrab(const KeyCombination& combination)
{
    if (!m_connection) return;
    for (qsizetype i = 0; i < m_grabs.size(); ++i) {
        if (!(m_grabs[i].combination == combination)) continue;
        // Removed from the list first; errors from the ungrab are trapped and ignored.
        const Grab grab = m_grabs.takeAt(i);
        Display* display = m_connection->display();
        const QList<unsigned> variants = lockVariants();
        m_connection->trapErrors([&] {
            for (const unsigned variant : variants)
                XUngrabKey(display, int(grab.keycode), grab.modifiers | variant,
                    m_connection->rootWindow());
        });
        return;
    }
}

void X11KeyGrabber::handleKeyEvent(bool down, unsigned keycode, unsigned state)
{
    if (!down) {
        // Matched on the key alone: the modifiers may already be up when the key is released.
        const auto held = m_held.find(keycode);
        if (held == m_held.end()) return;
        const KeyCombination combination = held.value();
        m_held.erase(held);
        emit released(combination);
        return;
    }
    if (m_held.contains(keycode)) return; // auto-repeat
    // For example, state Control|Mod2 (Num Lock on) reduces to Control and so matches a grab made
    // with ControlMask.
    const unsigned modifiers = state & kShortcutModifiers;
    for (const auto& grab : std::as_const(m_grabs)) {
        if (grab.keycode == keycode && grab.modifiers == modifiers) {
            m_held.insert(keycode, grab.combination);
            emit pressed(grab.combination);
            return;
        }
    }
}

} // namespace platform
