#pragma once

#include <memory>

#include <QString>

#include <QCoroTask>

namespace platform {
class AccessibilityQuery;
class PermissionsBackend;
} // namespace platform

// What the system asks the platform about microphone access and Accessibility trust. Keeps no
// answers: every call asks afresh.
class Permissions
{
public:
    enum class MicrophoneStatus { notDetermined, denied, authorized, restricted };

    struct Status
    {
        MicrophoneStatus microphone = MicrophoneStatus::notDetermined;
        bool accessibility = false;
    };

    // `explainer` tells an untrusted user why pasting is off when trust is asked with prompt:
    // a Linux desktop has no system prompt of its own to show.
    explicit Permissions(
        platform::PermissionsBackend& backend, platform::AccessibilityQuery* explainer = nullptr);
    // Waits for reads still running on other threads: the backend may go right after.
    ~Permissions();
    Permissions(const Permissions&) = delete;
    Permissions& operator=(const Permissions&) = delete;

    // Read away from the caller's thread; never shows a dialog.
    QCoro::Task<MicrophoneStatus> microphoneStatus();
    // True when access is granted. Asks the user only while undecided.
    QCoro::Task<bool> requestMicrophonePermission();
    bool isAccessibilityTrusted(bool prompt);
    // Both facts; never prompts.
    QCoro::Task<Status> currentStatus();
    void openMicrophoneSettings();
    void openAccessibilitySettings();

    static MicrophoneStatus statusFromPlatform(int value);
    // The case name, as log lines show it.
    static QString name(MicrophoneStatus status);

private:
    struct Guard;
    // Shared with the calls running on the thread pool, which check it is still in place.
    std::shared_ptr<Guard> m_guard;
    platform::AccessibilityQuery* m_explainer;
};
