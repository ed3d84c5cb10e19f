#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/AudioDeviceBackend.h"

struct pa_context;
struct pa_threaded_mainloop;

namespace platform {

// The sound server's sources through libpulse. A subscription keeps a snapshot of the source
// list and the default input up to date; readers get that snapshot without a round trip, so
// nothing on the main thread waits for the server (except once, briefly, at creation).
class PulseDeviceBackend : public AudioDeviceBackend
{
    Q_OBJECT
public:
    explicit PulseDeviceBackend(QObject* parent = nullptr);
    ~PulseDeviceBackend() override;

    bool isConnected() const override { return m_current.connected; }
    QString lastError() const override { return m_current.error; }
    QList<AudioSourceInfo> sources() const override { return m_current.sources; }
    std::optional<QString> defaultSource() const override { return m_current.defaultSource; }
    QFuture<SetDefaultOutcome> setDefaultSource(const QString& name) override;
    QFuture<bool> reconnectNow() override;

    // After a lost connection the server is asked again this soon, then less often, up to
    // the longest delay: a server that is back is found promptly without polling a missing
    // one many times a second.
    static constexpr int kFirstRetryMs = 200;
    static constexpr int kLongestRetryMs = 2000;

    struct Snapshot
    {
        bool connected = false;
        QString error;
        QList<AudioSourceInfo> sources;
        std::optional<QString> defaultSource;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    struct PendingSet;
    struct Loop;

private:
    void applySnapshot(bool announce);

    std::unique_ptr<Loop> m_loop;
    Snapshot m_current; // main thread
};

} // namespace platform
