/*
 * Provides the process-wide key injector, which sends a paste shortcut through XTEST.
 * preparePasteKeys looks up the keycodes for the chosen chord in the current layout, stores them
 * in m_modifier and m_key, and reports whether pasting can work. postPasteKeys then sends the
 * chord using those stored keycodes, so it must follow a successful prepare. After a failed
 * prepare the keycodes are zero and it sends nothing.
 */
#include "platform/X11KeyInjector.h"

#include "platform/X11Connection.h"

#include <QList>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {

KeyInjector& KeyInjector::system()
{
    static X11KeyInjector injector(X11Connection::forProcess());
    return injector;
}

X11KeyInjector::X11KeyInjector(X11Connection* connection)
    : m_connection(connection)
{ }

KeyInjector::Readiness X11KeyInjector::preparePasteKeys(PasteKeys keys)
{
    // Cleared first so that a failed prepare leaves both keycodes zero and postPasteKeys does
    // nothing, instead of reusing keycodes from an earlier layout.
    m_modifier = m_key = 0;
    if (!m_connection || !m_connection->hasXTest()) return Readiness::noEventSource;
    Display* display = m_connection->display();
    // Looked up each time: the keyboard layout may have changed since the last paste.
    const bool shiftInsert = keys == PasteKeys::shiftInsert;
    m_modifier = XKeysymToKeycode(display, shiftInsert ? XK_Shift_L : XK_Control_L);
    m_key = XKeysymToKeycode(display, shiftInsert ? XK_Insert : XK_v);
    // XKeysymToKeycode returns 0 when no key in the current layout produces the keysym.
    if (m_modifier == 0 || m_key == 0) return Readiness::noKeyEvents;
    return Readiness::ready;
}

void X11KeyInjector::postPasteKeys()
{
    if (!m_connection || m_modifier == 0 || m_key == 0) return;
    Display* display = m_connection->display();

    // The user may still hold the modifiers of the shortcut that stopped the recording
    // (Ctrl+Shift): the target would read Ctrl+Shift+V. Caps Lock is a lock, not held.
    QList<KeyCode> held;
    // XQueryKeymap fills 32 bytes with one bit per keycode. Keycode 37, for example, is bit 5 of
    // byte 4, which is how the test below reads it.
    char keymap[32] {};
    XQueryKeymap(display, keymap);
    if (XModifierKeymap* modifiers = XGetModifierMapping(display)) {
        // The modifier map has 8 rows of max_keypermod keycodes each, and the row number is index
        // / max_keypermod. With 4 keycodes per row, index 5 falls in row 1, the Lock row, and is
        // skipped.
        for (int index = 0; index < 8 * modifiers->max_keypermod; ++index) {
            if (index / modifiers->max_keypermod == LockMapIndex) continue;
            const KeyCode code = modifiers->modifiermap[index];
            if (code != 0 && (keymap[code / 8] & (1 << (code % 8))) && !held.contains(code))
                held.append(code);
        }
        XFreeModifiermap(modifiers);
    }
    // Held modifiers are released before the chord and pressed again afterwards, so the target
    // sees only the chord while the user's physical keys keep their state.
    for (const KeyCode code : std::as_const(held))
        XTestFakeKeyEvent(display, code, False, CurrentTime);

    XTestFakeKeyEvent(display, m_modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, m_key, True, CurrentTime);
    XTestFakeKeyEvent(display, m_key, False, CurrentTime);
    XTestFakeKeyEvent(display, m_modifier, False, CurrentTime);

    for (const KeyCode code : std::as_const(held))
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    // Without a flush, the fake events can stay in Xlib's output buffer and reach the server late.
    XFlush(display);
}

} // namespace platform
