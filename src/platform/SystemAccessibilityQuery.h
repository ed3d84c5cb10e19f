#pragma once

#include "platform/AccessibilityQuery.h"

namespace platform {

class Prompter;

// Trust = an X11 display with XTEST. Linux has no grant to ask for, so the prompt explains
// what the user can change and where the text went.
class SystemAccessibilityQuery : public AccessibilityQuery
{
public:
    explicit SystemAccessibilityQuery(Prompter& prompter);
    bool isTrusted(bool prompt) override;

private:
    Prompter& m_prompter;
};

} // namespace platform
