#pragma once

#include <optional>
#include <span>

#include <Qt>

namespace platform {

// The keys a global shortcut can use: the stored Mac virtual key code, its X11 keysym and
// its Qt key, plus the modifier sets of the three worlds.
namespace KeyCodeTable {

struct Key
{
    int carbonKeyCode;
    unsigned long keysym; // unshifted, as X11 grabs it
    int qtKey;
    const char* name;
};

std::span<const Key> keys();
const Key* byCarbonKeyCode(int carbonKeyCode);
const Key* byKeysym(unsigned long keysym);
const Key* byQtKey(int qtKey);

// X11 core modifier masks (Shift, Control, Mod1 = Alt, Mod4 = Super). Absent when the set
// holds a modifier X11 has no mask for (Fn) or an unknown bit.
std::optional<unsigned> xModifiers(int carbonModifiers);
int carbonModifiersFromX(unsigned xState);

std::optional<Qt::KeyboardModifiers> qtModifiers(int carbonModifiers);
int carbonModifiersFromQt(Qt::KeyboardModifiers modifiers);

} // namespace KeyCodeTable
} // namespace platform
