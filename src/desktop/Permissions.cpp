#include "desktop/Permissions.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include <QPromise>
#include <QtConcurrent>

#include <QCoroFuture>

#include "platform/PermissionsBackend.h"

namespace {

// Calls on the thread pool hold this shared while they use the backend; putting another one in
// place takes it exclusively, so it waits for them: a read queued just before a test's fake goes
// away must not reach it afterwards.
std::shared_mutex g_inUse;
std::atomic<platform::PermissionsBackend*> g_chosen { nullptr };

platform::PermissionsBackend& backend()
{
    platform::PermissionsBackend* chosen = g_chosen.load();
    return chosen ? *chosen : platform::PermissionsBackend::system();
}

// Answers exactly once, with false if the platform drops the request without answering.
struct AccessAnswer
{
    QPromise<bool> promise;
    std::atomic<bool> answered { false };

    AccessAnswer() { promise.start(); }
    ~AccessAnswer() { answer(false); }
    void answer(bool granted)
    {
        if (answered.exchange(true)) return;
        promise.addResult(granted);
        promise.finish();
    }
};

} // namespace

void Permissions::setPlatform(platform::PermissionsBackend* backend)
{
    const std::unique_lock lock(g_inUse);
    g_chosen.store(backend);
}

Permissions::MicrophoneStatus Permissions::statusFromPlatform(int value)
{
    switch (value) {
    case platform::PermissionsBackend::kRestricted:
        return MicrophoneStatus::restricted;
    case platform::PermissionsBackend::kDenied:
        return MicrophoneStatus::denied;
    case platform::PermissionsBackend::kAuthorized:
        return MicrophoneStatus::authorized;
    default:
        return MicrophoneStatus::notDetermined;
    }
}

QString Permissions::name(MicrophoneStatus status)
{
    switch (status) {
    case MicrophoneStatus::notDetermined:
        return QStringLiteral("notDetermined");
    case MicrophoneStatus::denied:
        return QStringLiteral("denied");
    case MicrophoneStatus::authorized:
        return QStringLiteral("authorized");
    case MicrophoneStatus::restricted:
        return QStringLiteral("restricted");
    }
    return {};
}

QCoro::Task<Permissions::MicrophoneStatus> Permissions::microphoneStatus()
{
    // Started before the co_await: g++ 12 destroys the captures of a lambda written inside a
    // co_await expression twice.
    const QFuture<int> read = QtConcurrent::run([] {
        const std::shared_lock lock(g_inUse);
        return backend().microphoneAuthorization();
    });
    const int value = co_await read;
    co_return statusFromPlatform(value);
}

QCoro::Task<bool> Permissions::requestMicrophonePermission()
{
    auto answer = std::make_shared<AccessAnswer>();
    const QFuture<bool> granted = answer->promise.future();
    // Only the platform's callback keeps the answer alive, so a dropped callback answers false.
    QThreadPool::globalInstance()->start([answer = std::move(answer)]() mutable {
        const std::shared_lock lock(g_inUse);
        backend().requestMicrophoneAccess(
            [answer = std::move(answer)](bool value) { answer->answer(value); });
    });
    co_return co_await granted;
}

bool Permissions::isAccessibilityTrusted(bool prompt)
{
    return backend().isAccessibilityTrusted(prompt);
}

QCoro::Task<Permissions::Status> Permissions::currentStatus()
{
    const MicrophoneStatus microphone = co_await microphoneStatus();
    // The trust check shares the process's X11 connection, which belongs to the main thread;
    // it only reads a flag kept from the connection's set-up.
    co_return Status { microphone, backend().isAccessibilityTrusted(false) };
}

void Permissions::openMicrophoneSettings()
{
    backend().openSettings(platform::SettingsPane::microphone);
}

void Permissions::openAccessibilitySettings()
{
    backend().openSettings(platform::SettingsPane::accessibility);
}
