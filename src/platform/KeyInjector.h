#pragma once

namespace platform {

// Sends the paste keystroke to whatever window has the keyboard focus: Ctrl+V, or
// Shift+Insert for terminals, where Ctrl+V is a control character.
class KeyInjector
{
public:
    enum class Readiness { ready, noEventSource, noKeyEvents };
    enum class PasteKeys { controlV, shiftInsert };

    virtual ~KeyInjector() = default;
    // noEventSource: synthetic input is not possible here; noKeyEvents: the keyboard has no
    // key for the combination.
    virtual Readiness preparePasteKeys(PasteKeys keys = PasteKeys::controlV) = 0;
    // Modifier down, key down, key up, modifier up, with nothing in between. Modifiers the
    // user still holds are released first and pressed again afterwards, so the target gets
    // exactly the paste combination. Only after `ready`.
    virtual void postPasteKeys() = 0;

    static KeyInjector& system();
};

} // namespace platform
