#pragma once

#include <atomic>

#include <QList>
#include <QSemaphore>

#include "platform/PermissionsBackend.h"

// A platform that answers like the real one would: a request asks only while undecided.
// Its answers may be read from any thread.
class FakePermissionsBackend : public platform::PermissionsBackend
{
public:
    std::atomic<int> authorization { kAuthorized };
    std::atomic<bool> userGrants { true }; // the dialog's answer
    std::atomic<bool> dropsRequest { false }; // never answers
    std::atomic<int> dialogsShown { 0 };
    std::atomic<bool> trusted { true };
    std::atomic<int> trustPrompts { 0 };
    QList<platform::SettingsPane> opened;
    // When set, reading the status (asking for access) waits for the test to release it once.
    // Set and cleared on the test's thread while pool threads read them. A gate must outlive
    // the rig, whose permission checks wait for the reads still inside this backend.
    std::atomic<QSemaphore*> statusGate { nullptr };
    std::atomic<QSemaphore*> requestGate { nullptr };
    // Reads and requests begun, also those still waiting at a gate.
    std::atomic<int> statusReads { 0 };
    std::atomic<int> requests { 0 };

    int microphoneAuthorization() override
    {
        ++statusReads;
        if (QSemaphore* gate = statusGate) gate->acquire();
        return authorization;
    }
    void requestMicrophoneAccess(std::function<void(bool)> done) override
    {
        ++requests;
        if (QSemaphore* gate = requestGate) gate->acquire();
        if (dropsRequest) return;
        if (authorization == kNotDetermined) {
            ++dialogsShown;
            authorization = userGrants ? kAuthorized : kDenied;
        }
        done(authorization == kAuthorized);
    }
    bool isAccessibilityTrusted(bool prompt) override
    {
        if (prompt && !trusted) ++trustPrompts;
        return trusted;
    }
    void openSettings(platform::SettingsPane pane) override { opened.append(pane); }
};
