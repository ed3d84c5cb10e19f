#pragma once

#include <optional>
#include <span>

#include <QString>
#include <QStringView>

#include "platform/KeyCombination.h"

// The texts users read that were written for another desktop, each beside the words this
// desktop uses: this computer, the tray, the desktop's sound settings, an X11 session, and
// key combinations as the desktop writes them. Stored keys and values, JSON records and log
// lines keep their original wording; only what a person reads goes through here.
namespace LinuxWording {

struct Entry
{
    QStringView original;
    // "{shortcut}" stands for the main shortcut as the user has set it.
    QStringView linuxText;
    // What a text naming the shortcut says when the user has cleared it: nothing is grabbed.
    QStringView noShortcutText = {};
};

std::span<const Entry> table();

// The Linux wording of a text; a text the table does not hold comes back unchanged.
QString text(QStringView original);
// The same with "{shortcut}" filled in by the combination in the desktop's native writing;
// with no shortcut set, the entry's words for that.
QString text(QStringView original, const std::optional<platform::KeyCombination>& shortcut);

} // namespace LinuxWording
