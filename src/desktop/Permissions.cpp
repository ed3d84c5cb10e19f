#include "desktop/Permissions.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include <QPromise>
#include <QtConcurrent>

#include <QCoroFuture>

#include "platform/AccessibilityQuery.h"
#include "platform/PermissionsBackend.h"

namespace {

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

// Calls on the thread pool hold `inUse` shared while they use the backend; the destructor takes
// it exclusively and clears the backend, so a read queued just before the owner goes away never
// reaches a backend that is gone.
struct Permissions::Guard
{
    explicit Guard(platform::PermissionsBackend* chosen)
        : backend(chosen)
    { }
    std::shared_mutex inUse;
    platform::PermissionsBackend* backend;
};

Permissions::Permissions(
    platform::PermissionsBackend& backend, platform::AccessibilityQuery* explainer)
    : m_guard(std::make_shared<Guard>(&backend))
    , m_explainer(explainer)
{ }

Permissions::~Permissions()
{
    const std::unique_lock lock(m_guard->inUse);
    m_guard->backend = nullptr;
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
    const QFuture<int> read = QtConcurrent::run([guard = m_guard] {
        const std::shared_lock lock(guard->inUse);
        return guard->backend ? guard->backend->microphoneAuthorization()
                              : platform::PermissionsBackend::kNotDetermined;
    });
    const int value = co_await read;
    co_return statusFromPlatform(value);
}

QCoro::Task<bool> Permissions::requestMicrophonePermission()
{
    auto answer = std::make_shared<AccessAnswer>();
    const QFuture<bool> granted = answer->promise.future();
    // Only the platform's callback keeps the answer alive, so a dropped callback answers false.
    QThreadPool::globalInstance()->start([guard = m_guard, answer = std::move(answer)]() mutable {
        const std::shared_lock lock(guard->inUse);
        if (!guard->backend) return;
        guard->backend->requestMicrophoneAccess(
            [answer = std::move(answer)](bool value) { answer->answer(value); });
    });
    co_return co_await granted;
}

bool Permissions::isAccessibilityTrusted(bool prompt)
{
    const bool trusted = m_guard->backend->isAccessibilityTrusted(prompt);
    if (!trusted && prompt && m_explainer) m_explainer->isTrusted(true);
    return trusted;
}

QCoro::Task<Permissions::Status> Permissions::currentStatus()
{
    const std::shared_ptr<Guard> guard = m_guard;
    const MicrophoneStatus microphone = co_await microphoneStatus();
    // The owner may be gone when the read comes back. The trust check shares the process's X11
    // connection, which belongs to the main thread; it only reads a flag kept from its set-up.
    const bool trusted = guard->backend && guard->backend->isAccessibilityTrusted(false);
    co_return Status { microphone, trusted };
}

void Permissions::openMicrophoneSettings()
{
    m_guard->backend->openSettings(platform::SettingsPane::microphone);
}

void Permissions::openAccessibilitySettings()
{
    m_guard->backend->openSettings(platform::SettingsPane::accessibility);
}
