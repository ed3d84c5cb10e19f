#pragma once

#include "platform/WindowFocus.h"

// Terminals read Ctrl+V as "insert the next key literally"; each of them pastes the primary
// selection on Shift+Insert. A window counts as a terminal when its class or its instance
// name is a known terminal's: uxterm has the class "UXTerm" and the instance "uxterm",
// wrappers such as x-terminal-emulator keep the instance of what they start.
bool isTerminalWindow(const platform::WindowInfo& window);
