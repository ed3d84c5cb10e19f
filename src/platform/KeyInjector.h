#pragma once

namespace platform {

// Sends the paste keystroke (Ctrl+V) to whatever window has the keyboard focus.
class KeyInjector
{
public:
    enum class Readiness { ready, noEventSource, noKeyEvents };

    virtual ~KeyInjector() = default;
    // noEventSource: synthetic input is not possible here; noKeyEvents: the keyboard has no
    // key for Ctrl or V.
    virtual Readiness preparePasteKeys() = 0;
    // Ctrl down, V down, V up, Ctrl up, with nothing in between. Only after `ready`.
    virtual void postPasteKeys() = 0;

    static KeyInjector& system();
};

} // namespace platform
