#pragma once

namespace platform {

// Whether this process may paste into other applications, optionally telling the user how
// to make it possible when it may not.
class AccessibilityQuery
{
public:
    virtual ~AccessibilityQuery() = default;
    // With prompt, an untrusted process also shows the user why pasting is off; the alert
    // is not waited for.
    virtual bool isTrusted(bool prompt) = 0;
};

} // namespace platform
