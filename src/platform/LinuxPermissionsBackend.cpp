#include "platform/AccessibilityTrust.h"
#include "platform/PermissionsBackend.h"
#include "platform/SettingsLauncher.h"

namespace platform {

namespace {

class LinuxPermissionsBackend : public PermissionsBackend
{
public:
    // A plain desktop has no per-application microphone gate.
    int microphoneAuthorization() override { return kAuthorized; }
    void requestMicrophoneAccess(std::function<void(bool)> done) override { done(true); }
    // There is no system prompt to show: trust is a property of the session.
    bool isAccessibilityTrusted(bool) override { return platform::isAccessibilityTrusted(); }
    void openSettings(SettingsPane pane) override { openSettingsPane(pane); }
};

} // namespace

PermissionsBackend& PermissionsBackend::system()
{
    static LinuxPermissionsBackend backend;
    return backend;
}

} // namespace platform
