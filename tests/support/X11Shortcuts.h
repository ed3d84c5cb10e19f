#pragma once

#include "platform/GlobalShortcuts.h"
#include "platform/X11Connection.h"
#include "platform/X11KeyGrabber.h"
#include "support/TempSettings.h"

struct _XDisplay;

// The real shortcut registry on the test's X server, over a settings store of its own; a
// test's rig adds the service it drives.
struct X11ShortcutsRig : TempSettings
{
    platform::X11KeyGrabber keyboard { platform::X11Connection::forProcess() };
    platform::GlobalShortcuts shortcuts { store, keyboard };
};

// Another X client, holding key grabs of its own while it lives. Keysyms and modifier masks
// as in <X11/keysym.h> and <X11/X.h>.
class OtherX11Client
{
public:
    OtherX11Client();
    ~OtherX11Client();
    OtherX11Client(const OtherX11Client&) = delete;
    OtherX11Client& operator=(const OtherX11Client&) = delete;

    // False when someone else (we) holds the chord already.
    bool grab(unsigned long keysym, unsigned modifiers);
    // Whether the chord is free: grabs and lets go at once.
    bool canGrab(unsigned long keysym, unsigned modifiers);
    // Whether no client holds the whole keyboard (keys would reach only that client).
    bool keyboardIsFree();

private:
    _XDisplay* m_display;
};
