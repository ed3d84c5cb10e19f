#pragma once

namespace platform {

// The desktop's alert sound: the X11 bell; nothing without an X11 display.
void beep();

} // namespace platform
