/*
 * Holds one fixed table of keys that pairs each stored Mac virtual key code with an X11 keysym, a
 * Qt key and a display name, and a second table that pairs four Carbon modifier bits with their
 * X11 masks and Qt modifiers. The three key lookups scan the key table front to back and hand out
 * pointers into it, which stay valid for the whole program. The modifier converters walk the
 * modifier table bit by bit in both directions. The two that start from a Carbon set refuse any
 * bit outside the four known ones, while the two that end in a Carbon set drop foreign bits
 * silently.
 */
#include "platform/KeyCodeTable.h"

#include <array>

#include "platform/KeyCombination.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace platform::KeyCodeTable {
namespace {

// Order matters for lookups: find returns the first entry that matches, so a key code, keysym or
// Qt key repeated further down would never be reached. The name is what
// KeyCombination::description shows for the key.
constexpr std::array kKeys = {
    Key { 0, XK_a, Qt::Key_A, "A" },
    Key { 11, XK_b, Qt::Key_B, "B" },
    Key { 8, XK_c, Qt::Key_C, "C" },
    Key { 2, XK_d, Qt::Key_D, "D" },
    Key { 14, XK_e, Qt::Key_E, "E" },
    Key { 3, XK_f, Qt::Key_F, "F" },
    Key { 5, XK_g, Qt::Key_G, "G" },
    Key { 4, XK_h, Qt::Key_H, "H" },
    Key { 34, XK_i, Qt::Key_I, "I" },
    Key { 38, XK_j, Qt::Key_J, "J" },
    Key { 40, XK_k, Qt::Key_K, "K" },
    Key { 37, XK_l, Qt::Key_L, "L" },
    Key { 46, XK_m, Qt::Key_M, "M" },
    Key { 45, XK_n, Qt::Key_N, "N" },
    Key { 31, XK_o, Qt::Key_O, "O" },
    Key { 35, XK_p, Qt::Key_P, "P" },
    Key { 12, XK_q, Qt::Key_Q, "Q" },
    Key { 15, XK_r, Qt::Key_R, "R" },
    Key { 1, XK_s, Qt::Key_S, "S" },
    Key { 17, XK_t, Qt::Key_T, "T" },
    Key { 32, XK_u, Qt::Key_U, "U" },
    Key { 9, XK_v, Qt::Key_V, "V" },
    Key { 13, XK_w, Qt::Key_W, "W" },
    Key { 7, XK_x, Qt::Key_X, "X" },
    Key { 16, XK_y, Qt::Key_Y, "Y" },
    Key { 6, XK_z, Qt::Key_Z, "Z" },
    Key { 29, XK_0, Qt::Key_0, "0" },
    Key { 18, XK_1, Qt::Key_1, "1" },
    Key { 19, XK_2, Qt::Key_2, "2" },
    Key { 20, XK_3, Qt::Key_3, "3" },
    Key { 21, XK_4, Qt::Key_4, "4" },
    Key { 23, XK_5, Qt::Key_5, "5" },
    Key { 22, XK_6, Qt::Key_6, "6" },
    Key { 26, XK_7, Qt::Key_7, "7" },
    Key { 28, XK_8, Qt::Key_8, "8" },
    Key { 25, XK_9, Qt::Key_9, "9" },
    Key { 49, XK_space, Qt::Key_Space, "Space" },
    Key { 36, XK_Return, Qt::Key_Return, "Return" },
    Key { 48, XK_Tab, Qt::Key_Tab, "Tab" },
    Key { 53, XK_Escape, Qt::Key_Escape, "Escape" },
    Key { 51, XK_BackSpace, Qt::Key_Backspace, "Backspace" },
    Key { 117, XK_Delete, Qt::Key_Delete, "Delete" },
    Key { 115, XK_Home, Qt::Key_Home, "Home" },
    Key { 119, XK_End, Qt::Key_End, "End" },
    Key { 116, XK_Prior, Qt::Key_PageUp, "Page Up" },
    Key { 121, XK_Next, Qt::Key_PageDown, "Page Down" },
    Key { 114, XK_Help, Qt::Key_Help, "Help" },
    Key { 123, XK_Left, Qt::Key_Left, "Left" },
    Key { 124, XK_Right, Qt::Key_Right, "Right" },
    Key { 125, XK_Down, Qt::Key_Down, "Down" },
    Key { 126, XK_Up, Qt::Key_Up, "Up" },
    Key { 122, XK_F1, Qt::Key_F1, "F1" },
    Key { 120, XK_F2, Qt::Key_F2, "F2" },
    Key { 99, XK_F3, Qt::Key_F3, "F3" },
    Key { 118, XK_F4, Qt::Key_F4, "F4" },
    Key { 96, XK_F5, Qt::Key_F5, "F5" },
    Key { 97, XK_F6, Qt::Key_F6, "F6" },
    Key { 98, XK_F7, Qt::Key_F7, "F7" },
    Key { 100, XK_F8, Qt::Key_F8, "F8" },
    Key { 101, XK_F9, Qt::Key_F9, "F9" },
    Key { 109, XK_F10, Qt::Key_F10, "F10" },
    Key { 103, XK_F11, Qt::Key_F11, "F11" },
    Key { 111, XK_F12, Qt::Key_F12, "F12" },
    Key { 105, XK_F13, Qt::Key_F13, "F13" },
    Key { 107, XK_F14, Qt::Key_F14, "F14" },
    Key { 113, XK_F15, Qt::Key_F15, "F15" },
    Key { 106, XK_F16, Qt::Key_F16, "F16" },
    Key { 64, XK_F17, Qt::Key_F17, "F17" },
    Key { 79, XK_F18, Qt::Key_F18, "F18" },
    Key { 80, XK_F19, Qt::Key_F19, "F19" },
    Key { 90, XK_F20, Qt::Key_F20, "F20" },
    Key { 24, XK_equal, Qt::Key_Equal, "=" },
    Key { 27, XK_minus, Qt::Key_Minus, "-" },
    Key { 33, XK_bracketleft, Qt::Key_BracketLeft, "[" },
    Key { 30, XK_bracketright, Qt::Key_BracketRight, "]" },
    Key { 41, XK_semicolon, Qt::Key_Semicolon, ";" },
    Key { 39, XK_apostrophe, Qt::Key_Apostrophe, "'" },
    Key { 42, XK_backslash, Qt::Key_Backslash, "\\" },
    Key { 43, XK_comma, Qt::Key_Comma, "," },
    Key { 47, XK_period, Qt::Key_Period, "." },
    Key { 44, XK_slash, Qt::Key_Slash, "/" },
    Key { 50, XK_grave, Qt::Key_QuoteLeft, "`" },
};

// One modifier in its three encodings; every conversion between a Carbon set and an X11 or Qt set
// goes through these rows.
struct ModifierMasks
{
    int carbon;
    unsigned x;
    Qt::KeyboardModifier qt;
};

// Four rows only: the Carbon function key has none, so it is missing from kKnownCarbon, and
// xModifiers and qtModifiers give nothing for any set that holds it.
constexpr ModifierMasks kModifierMasks[] = {
    { KeyCombination::shiftKey, ShiftMask, Qt::ShiftModifier },
    { KeyCombination::controlKey, ControlMask, Qt::ControlModifier },
    { KeyCombination::optionKey, Mod1Mask, Qt::AltModifier },
    { KeyCombination::commandKey, Mod4Mask, Qt::MetaModifier },
};

// Every Carbon modifier bit that has a row above; any other bit in a set makes the Carbon-to-X11
// and Carbon-to-Qt conversions give up rather than drop it.
constexpr int kKnownCarbon = KeyCombination::shiftKey | KeyCombination::controlKey
    | KeyCombination::optionKey | KeyCombination::commandKey;

// A linear scan of the key table; null when no entry matches, which the callers of the three
// lookups must check.
template <typename Match> const Key* find(Match match)
{
    for (const auto& key : kKeys)
        if (match(key)) return &key;
    return nullptr;
}

} // namespace

std::span<const Key> keys()
{
    return kKeys;
}

const Key* byCarbonKeyCode(int carbonKeyCode)
{
    return find([=](const Key& key) { return key.carbonKeyCode == carbonKeyCode; });
}

const Key* byKeysym(unsigned long keysym)
{
    return find([=](const Key& key) { return key.keysym == keysym; });
}

const Key* byQtKey(int qtKey)
{
    return find([=](const Key& key) { return key.qtKey == qtKey; });
}

// Example: shiftKey | controlKey gives ShiftMask | ControlMask, and zero gives an empty mask,
// which is still a value; functionKey alone gives nothing because it lies outside kKnownCarbon.
std::optional<unsigned> xModifiers(int carbonModifiers)
{
    if (carbonModifiers & ~kKnownCarbon) return std::nullopt;
    unsigned mask = 0;
    for (const auto& modifier : kModifierMasks)
        if (carbonModifiers & modifier.carbon) mask |= modifier.x;
    return mask;
}

// Only Shift, Control, Mod1 and Mod4 are read back; other bits in the X state, such as Lock or
// Mod2, are dropped, so a press made with Caps Lock on maps to the same Carbon set as one without.
int carbonModifiersFromX(unsigned xState)
{
    int carbon = 0;
    for (const auto& modifier : kModifierMasks)
        if (xState & modifier.x) carbon |= modifier.carbon;
    return carbon;
}

// Same rule as xModifiers: a set with an unknown bit gives nothing, and zero gives an empty Qt
// set.
std::optional<Qt::KeyboardModifiers> qtModifiers(int carbonModifiers)
{
    if (carbonModifiers & ~kKnownCarbon) return std::nullopt;
    Qt::KeyboardModifiers modifiers;
    for (const auto& modifier : kModifierMasks)
        if (carbonModifiers & modifier.carbon) modifiers |= modifier.qt;
    return modifiers;
}

// Qt modifiers without a row, such as the keypad modifier, are dropped.
int carbonModifiersFromQt(Qt::KeyboardModifiers modifiers)
{
    int carbon = 0;
    for (const auto& modifier : kModifierMasks)
        if (modifiers & modifier.qt) carbon |= modifier.carbon;
    return carbon;
}

} // namespace platform::KeyCodeTable
