#pragma once

#include <QString>

#include <QCoroTask>

namespace platform {
class PermissionsBackend;
}

// What the system asks the platform about microphone access and Accessibility trust. Keeps no
// state: every call asks afresh.
class Permissions
{
public:
    enum class MicrophoneStatus { notDetermined, denied, authorized, restricted };

    struct Status
    {
        MicrophoneStatus microphone = MicrophoneStatus::notDetermined;
        bool accessibility = false;
    };

    Permissions() = delete;

    // Read away from the caller's thread; never shows a dialog.
    static QCoro::Task<MicrophoneStatus> microphoneStatus();
    // True when access is granted. Asks the user only while undecided.
    static QCoro::Task<bool> requestMicrophonePermission();
    static bool isAccessibilityTrusted(bool prompt);
    // Both facts; never prompts.
    static QCoro::Task<Status> currentStatus();
    static void openMicrophoneSettings();
    static void openAccessibilitySettings();

    static MicrophoneStatus statusFromPlatform(int value);
    // The case name, as log lines show it.
    static QString name(MicrophoneStatus status);

    // Tests put a fake platform in place; nullptr puts the system's back. Returns once no call
    // on another thread still uses the one it replaces, so that one may then be destroyed.
    static void setPlatform(platform::PermissionsBackend* backend);
};
