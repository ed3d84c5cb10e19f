/*
 * Tells whether a window belongs to a known terminal emulator by checking its WM_CLASS name and
 * instance against a fixed set.
 */
#include "desktop/TerminalWindows.h"

#include <QSet>

namespace {

// Lower-case WM_CLASS names: the xterm family, the rxvt family, then the rest.
const QSet<QString>& terminalNames()
{
    // Built once, on the first call, and then reused.
    static const QSet<QString> names { QStringLiteral("xterm"), QStringLiteral("uxterm"),
        QStringLiteral("lxterm"), QStringLiteral("koi8rxterm"), QStringLiteral("urxvt"),
        QStringLiteral("rxvt"), QStringLiteral("rxvt-unicode"), QStringLiteral("st"),
        QStringLiteral("st-256color"), QStringLiteral("alacritty"), QStringLiteral("kitty"),
        QStringLiteral("foot"), QStringLiteral("footclient"), QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"), QStringLiteral("konsole"),
        QStringLiteral("xfce4-terminal"), QStringLiteral("terminator"), QStringLiteral("tilix"),
        QStringLiteral("mate-terminal"), QStringLiteral("lxterminal"), QStringLiteral("qterminal"),
        QStringLiteral("x-terminal-emulator") };
    return names;
}

} // namespace

bool isTerminalWindow(const platform::WindowInfo& window)
{
    // Lower-cases both fields and needs an exact match: "XTerm" matches, "xterm-256color" does
    // not.
    return terminalNames().contains(window.name.toLower())
        || terminalNames().contains(window.instance.toLower());
}
