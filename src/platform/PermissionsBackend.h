#pragma once

#include <functional>

namespace platform {

enum class SettingsPane { microphone, accessibility };

// The platform's answers about microphone access and Accessibility trust.
class PermissionsBackend
{
public:
    // Audio-capture authorization values as the platform reports them.
    static constexpr int kNotDetermined = 0;
    static constexpr int kRestricted = 1;
    static constexpr int kDenied = 2;
    static constexpr int kAuthorized = 3;

    virtual ~PermissionsBackend() = default;
    // May be called on any thread.
    virtual int microphoneAuthorization() = 0;
    // `done` runs exactly once, on any thread.
    virtual void requestMicrophoneAccess(std::function<void(bool granted)> done) = 0;
    // On the main thread, like the two below.
    virtual bool isAccessibilityTrusted(bool prompt) = 0;
    virtual void openSettings(SettingsPane pane) = 0;

    // A plain Linux desktop: no microphone gate; trust means an X11 display with XTEST.
    static PermissionsBackend& system();
};

} // namespace platform
