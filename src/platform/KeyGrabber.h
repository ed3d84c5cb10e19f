#pragma once

#include <QObject>

#include "platform/KeyCombination.h"

namespace platform {

// Registers key combinations system-wide and reports their presses and releases.
class KeyGrabber : public QObject
{
    Q_OBJECT
public:
    enum class GrabResult { grabbed, unavailable, unsupportedKey, heldByAnotherProgram };

    using QObject::QObject;
    // False when this session offers no global shortcuts (no X11 display).
    virtual bool isAvailable() const = 0;
    virtual GrabResult grab(const KeyCombination& combination) = 0;
    virtual void ungrab(const KeyCombination& combination) = 0;

signals:
    // One press per physical press: auto-repeat is not reported.
    void pressed(const platform::KeyCombination& combination);
    // The release of the key that was pressed, whatever modifiers are still down.
    void released(const platform::KeyCombination& combination);
};

} // namespace platform
