/*
 * Keeps a snapshot of the sound server's sources and default input, filled on libpulse's threaded
 * loop and handed to the main thread. When its context is ready, the Loop subscribes to source and
 * server events and asks for the server info and the source list together. Once both answers are
 * in, it publishes the snapshot under a mutex and queues applySnapshot on the owner, which copies
 * it into m_current and emits sourcesChanged only on a difference. A lost connection publishes a
 * disconnected, empty snapshot and schedules a reconnect with a growing delay. setDefaultSource
 * and reconnectNow start their work under the loop's lock and get their answers through promises
 * that the loop settles.
 */
#include "platform/PulseDeviceBackend.h"

#include <algorithm>
#include <chrono>
#include <list>
#include <utility>

#include <QPromise>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/sample.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include "platform/PulseConnection.h"

namespace platform {

namespace {
// Bounds the constructor's block on its thread; if nothing was published by then, m_current keeps
// its defaults until the queued apply of a later snapshot.
constexpr auto kFirstSnapshotWait = std::chrono::seconds(2);
} // namespace

// One setDefaultSource call in flight, listed in the Loop's pendingSets from the moment it is sent
// until settle() deletes it.
struct PulseDeviceBackend::PendingSet
{
    Loop* loop = nullptr;
    pa_operation* operation = nullptr;
    pa_time_event* deadline = nullptr;
    QPromise<SetDefaultOutcome> promise;
    // Called once per PendingSet, right before it is deleted.
    void finish(bool ok, const QString& error)
    {
        promise.addResult(SetDefaultOutcome { ok, error });
        promise.finish();
    }
};

// Everything the libpulse thread touches. Its callbacks run on that thread with the loop's
// lock held; the main thread takes the lock for the few calls it makes into libpulse.
struct PulseDeviceBackend::Loop
{
    PulseDeviceBackend* owner = nullptr;
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    bool ready = false;
    // Non-null while a reconnect is scheduled, which keeps lost() from scheduling a second one
    // when a failure is reported twice.
    pa_time_event* retry = nullptr;
    // Each scheduled retry doubles it: 200, 400, 800, 1600, then 2000 ms from there on; a ready
    // context resets it to 200.
    int retryDelayMs = kFirstRetryMs;
    // Callers of reconnectNow(), answered by the next published list or by the deadline.
    std::list<std::shared_ptr<QPromise<bool>>> reconnectWaiters;
    // One timer shared by all waiters: the first waiter creates it and answering the waiters frees
    // it.
    pa_time_event* reconnectDeadline = nullptr;

    // One query at a time; notices during a query ask for another one after it.
    bool querying = false;
    bool queryAgain = false;
    // Counts the two replies the running query still awaits: the server info and the end of the
    // source list.
    int outstanding = 0;
    Snapshot building;
    std::list<PendingSet*> pendingSets;

    // Handed to the main thread.
    std::mutex mutex;
    // Wakes the constructor's wait once hasSnapshot is set.
    std::condition_variable firstSnapshot;
    bool hasSnapshot = false;
    Snapshot latest;

    // Never waits inside libpulse for a server that is not there (PA_CONTEXT_NOFAIL waits for
    // a name on D-Bus that a restarted server or PipeWire may never announce): a failed
    // connection is retried on our own schedule instead.
    void connect()
    {
        switch (connectPulseContext(mainloop, context, &Loop::stateChanged, this)) {
        // Without a context no state callback will come and no retry timer is set, so this error
        // snapshot stays.
        case PulseOpening::noContext:
            publish(Snapshot {
                false, QStringLiteral("Cannot create a sound server connection"), {}, {} });
            break;
        // A connect refused at once goes through lost(), like a failed state, so it is reported
        // and retried the same way.
        case PulseOpening::refused:
            lost();
            break;
        default:
            break;
        }
    }

    QString contextError() const
    {
        return context ? QString::fromUtf8(pa_strerror(pa_context_errno(context)))
                       : QStringLiteral("Not connected");
    }

    // The server went away or never answered: report no devices and try again later.
    void lost()
    {
        ready = false;
        // Cleared so that the query after the next READY is not mistaken for one still running.
        querying = false;
        queryAgain = false;
        const QString error = contextError();
        // settle() removes each entry from the list, so the loop ends once every pending change
        // has failed with this error.
        while (!pendingSets.empty())
            settle(pendingSets.front(), false, error);
        publish(Snapshot { false, error, {}, {} });
        // A failing connect reports both through its result and its state.
        if (retry) return;
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop);
        timeval when;
        // With retryDelayMs at 200 the timer fires 200 000 µs from now, and the next loss waits
        // 400 ms.
        pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(retryDelayMs) * PA_USEC_PER_MSEC);
        retry = api->time_new(api, &when, &Loop::retryNow, this);
        retryDelayMs = std::min(retryDelayMs * 2, kLongestRetryMs);
    }

    static void retryNow(pa_mainloop_api*, pa_time_event*, const timeval*, void* data)
    {
        static_cast<Loop*>(data)->reconnect();
    }

    void reconnect()
    {
        // A retry timer that has just fired is freed here too; left set, it would keep lost() from
        // scheduling another.
        if (retry) {
            pa_threaded_mainloop_get_api(mainloop)->time_free(retry);
            retry = nullptr;
        }
        // The old context's callbacks are unhooked before the new one connects, so late states of
        // the old one never reach this Loop.
        dropPulseContext(context);
        connect();
    }

    // A caller waits for the server's answer: a retry that is only scheduled runs now.
    void addReconnectWaiter(std::shared_ptr<QPromise<bool>> waiter)
    {
        reconnectWaiters.push_back(std::move(waiter));
        // Connected with the list already published: only its notice is still on its way.
        if (ready && !querying) {
            answerReconnectWaiters(true);
            return;
        }
        // Only the first waiter sets the deadline; later ones are answered with it.
        if (!reconnectDeadline) {
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop);
            timeval when;
            pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(kReconnectWaitMs) * PA_USEC_PER_MSEC);
            reconnectDeadline = api->time_new(api, &when, &Loop::reconnectTimedOut, this);
        }
        // A scheduled retry means the server is away, so it runs now instead of after the delay; a
        // connect already under way is left to answer.
        if (retry) reconnect();
    }

    void answerReconnectWaiters(bool connected)
    {
        if (reconnectDeadline) {
            pa_threaded_mainloop_get_api(mainloop)->time_free(reconnectDeadline);
            reconnectDeadline = nullptr;
        }
        // The list is emptied before anyone is answered, so each waiter gets exactly one result.
        for (const auto& waiter : std::exchange(reconnectWaiters, {})) {
            waiter->addResult(connected);
            waiter->finish();
        }
    }

    static void reconnectTimedOut(pa_mainloop_api*, pa_time_event*, const timeval*, void* data)
    {
        auto* self = static_cast<Loop*>(data);
        // ready reports a context that came up even if its list is not published yet.
        self->answerReconnectWaiters(self->ready);
    }

    static void stateChanged(pa_context* context, void* data)
    {
        auto* self = static_cast<Loop*>(data);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            self->ready = true;
            self->retryDelayMs = kFirstRetryMs;
            // Server events include a change of the default source, so subscribing to them keeps
            // defaultSource current. The subscription's own answer is not awaited.
            pa_context_set_subscribe_callback(context, &Loop::notice, self);
            pa_operation_unref(pa_context_subscribe(context,
                pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
                nullptr, nullptr));
            self->query();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->lost();
            break;
        default:
            break;
        }
    }

    static void notice(pa_context*, pa_subscription_event_type_t type, uint32_t, void* data)
    {
        auto* self = static_cast<Loop*>(data);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        // A source's volume or state changes often and changes nothing we list.
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_CHANGE)
            return;
        // A new or removed source, or any server event, re-reads everything; during a query it
        // only sets queryAgain.
        self->query();
    }

    void query()
    {
        if (!ready) return;
        if (querying) {
            queryAgain = true;
            return;
        }
        querying = true;
        building = Snapshot { true, {}, {}, {} };
        // Each request that could not be sent takes one off: if both fail, outstanding is 0, the
        // query ends unpublished and the last snapshot stays.
        outstanding = 2;
        if (pa_operation* op = pa_context_get_server_info(context, &Loop::serverInfo, this))
            pa_operation_unref(op);
        else
            --outstanding;
        if (pa_operation* op = pa_context_get_source_info_list(context, &Loop::sourceInfo, this))
            pa_operation_unref(op);
        else
            --outstanding;
        if (outstanding == 0) querying = false;
    }

    static void serverInfo(pa_context*, const pa_server_info* info, void* data)
    {
        auto* self = static_cast<Loop*>(data);
        // Without an answer, defaultSource stays empty, yet the part still counts as done and the
        // list is published.
        if (info && info->default_source_name)
            self->building.defaultSource = QString::fromUtf8(info->default_source_name);
        self->partDone();
    }

    static void sourceInfo(pa_context*, const pa_source_info* info, int eol, void* data)
    {
        auto* self = static_cast<Loop*>(data);
        // eol is nonzero at the end of the list and also on failure, so a failed list still
        // finishes its part and publishes what was appended.
        if (eol != 0) {
            self->partDone();
            return;
        }
        self->building.sources.append(
            AudioSourceInfo { QString::fromUtf8(info->name), QString::fromUtf8(info->description),
                info->index, info->monitor_of_sink != PA_INVALID_INDEX,
                double(info->sample_spec.rate), int(info->sample_spec.channels),
                QString::fromUtf8(pa_sample_format_to_string(info->sample_spec.format)) });
    }

    void partDone()
    {
        // Only the second reply publishes; a queryAgain set meanwhile starts one fresh query, so a
        // burst of notices costs one requery, not one each.
        if (--outstanding > 0) return;
        querying = false;
        publish(building);
        if (queryAgain) {
            queryAgain = false;
            query();
        }
    }

    void publish(const Snapshot& snapshot)
    {
        {
            std::lock_guard lock(mutex);
            latest = snapshot;
            hasSnapshot = true;
        }
        // Notified after the mutex is released, and the owner's copy is queued so that m_current
        // is only touched on the owner's thread.
        firstSnapshot.notify_all();
        QMetaObject::invokeMethod(
            owner, [owner = owner] { owner->applySnapshot(true); }, Qt::QueuedConnection);
        // Any published list answers the reconnect waiters, whether connected or not.
        if (!reconnectWaiters.empty()) answerReconnectWaiters(snapshot.connected);
    }

    // Ends a pending change once, whoever comes first: the server, the deadline, a lost
    // connection or the backend's end.
    void settle(PendingSet* pending, bool ok, const QString& error)
    {
        // The entry is removed first, so loops that settle the front until the list is empty
        // always progress; cancelling the operation keeps setDefaultDone from reaching a deleted
        // PendingSet.
        pendingSets.remove(pending);
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop);
        if (pending->deadline) api->time_free(pending->deadline);
        if (pending->operation) {
            pa_operation_cancel(pending->operation);
            pa_operation_unref(pending->operation);
        }
        pending->finish(ok, error);
        delete pending;
    }

    static void setDefaultDone(pa_context* context, int success, void* data)
    {
        auto* pending = static_cast<PendingSet*>(data);
        // A cancelled operation calls no one; this one is answered and ends here.
        pa_operation_unref(std::exchange(pending->operation, nullptr));
        pending->loop->settle(pending, success != 0,
            success ? QString() : QString::fromUtf8(pa_strerror(pa_context_errno(context))));
    }

    // A stalled server would leave the caller waiting for libpulse's own 30 s.
    static void setDefaultTimedOut(pa_mainloop_api*, pa_time_event*, const timeval*, void* data)
    {
        auto* pending = static_cast<PendingSet*>(data);
        pending->loop->settle(pending, false, QStringLiteral("The sound server did not answer"));
    }
};

PulseDeviceBackend::PulseDeviceBackend(QObject* parent)
    : AudioDeviceBackend(parent)
    , m_loop(std::make_unique<Loop>())
{
    m_loop->owner = this;
    m_loop->mainloop = pa_threaded_mainloop_new();
    if (!m_loop->mainloop) {
        m_current.error = QStringLiteral("Cannot start the sound server connection");
        return;
    }
    // The connect runs under the lock, and the lock is held across the start, so the thread's
    // first callbacks wait until the Loop is fully set up.
    pa_threaded_mainloop_lock(m_loop->mainloop);
    m_loop->connect();
    pa_threaded_mainloop_start(m_loop->mainloop);
    pa_threaded_mainloop_unlock(m_loop->mainloop);

    // The first reader expects a filled list; a local server answers within milliseconds.
    std::unique_lock lock(m_loop->mutex);
    // The predicate covers spurious wakeups and a snapshot published before the wait began.
    m_loop->firstSnapshot.wait_for(
        lock, kFirstSnapshotWait, [this] { return m_loop->hasSnapshot; });
    lock.unlock();
    // No sourcesChanged here; the queued apply from that publish later finds the same list and
    // emits nothing.
    applySnapshot(false);
}

PulseDeviceBackend::~PulseDeviceBackend()
{
    if (!m_loop->mainloop) return;
    // With the thread stopped, no callback runs any more, so the Loop is torn down below without
    // its lock.
    pa_threaded_mainloop_stop(m_loop->mainloop);
    while (!m_loop->pendingSets.empty())
        m_loop->settle(m_loop->pendingSets.front(), false, QStringLiteral("Not connected"));
    // This also frees the reconnect deadline timer.
    m_loop->answerReconnectWaiters(false);
    dropPulseContext(m_loop->context);
    pa_threaded_mainloop_free(m_loop->mainloop);
}

void PulseDeviceBackend::applySnapshot(bool announce)
{
    Snapshot snapshot;
    {
        std::lock_guard lock(m_loop->mutex);
        if (!m_loop->hasSnapshot) return;
        snapshot = m_loop->latest;
    }
    // Repeated publishes of the same list change nothing and emit nothing.
    if (snapshot == m_current) return;
    m_current = std::move(snapshot);
    if (announce) emit sourcesChanged();
}

QFuture<SetDefaultOutcome> PulseDeviceBackend::setDefaultSource(const QString& name)
{
    // The promise is started before anything can finish it, so the future returned on early
    // failure already holds its result.
    auto* pending = new PendingSet;
    pending->promise.start();
    QFuture<SetDefaultOutcome> future = pending->promise.future();
    if (!m_loop->mainloop) {
        pending->finish(false, m_current.error);
        delete pending;
        return future;
    }
    pa_threaded_mainloop_lock(m_loop->mainloop);
    // The change is only asked for while ready; otherwise op is null and the call fails at once
    // with the context's error.
    pa_operation* op = m_loop->ready ? pa_context_set_default_source(m_loop->context,
                           name.toUtf8().constData(), &Loop::setDefaultDone, pending)
                                     : nullptr;
    if (op) {
        pending->loop = m_loop.get();
        pending->operation = op;
        // It is registered together with its deadline under the lock, so the loop's thread cannot
        // settle it before both are in place.
        m_loop->pendingSets.push_back(pending);
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop->mainloop);
        timeval when;
        pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(kSetDefaultTimeoutMs) * PA_USEC_PER_MSEC);
        pending->deadline = api->time_new(api, &when, &Loop::setDefaultTimedOut, pending);
    } else {
        pending->finish(false, m_loop->contextError());
        delete pending;
    }
    pa_threaded_mainloop_unlock(m_loop->mainloop);
    return future;
}

QFuture<bool> PulseDeviceBackend::reconnectNow()
{
    // Already connected, or no loop to connect with: the current state is the answer.
    if (m_current.connected || !m_loop->mainloop)
        return QtFuture::makeReadyFuture(m_current.connected);
    auto waiter = std::make_shared<QPromise<bool>>();
    waiter->start();
    QFuture<bool> answered = waiter->future();
    pa_threaded_mainloop_lock(m_loop->mainloop);
    m_loop->addReconnectWaiter(std::move(waiter));
    pa_threaded_mainloop_unlock(m_loop->mainloop);
    // The list the caller reads next is the one that answered.
    return answered.then(this, [this](bool) {
        applySnapshot(true);
        return m_current.connected;
    });
}

} // namespace platform

namespace platform {

// Created on first use, with the constructor's wait for a first snapshot, and destroyed at program
// exit.
AudioDeviceBackend& AudioDeviceBackend::system()
{
    static PulseDeviceBackend backend;
    return backend;
}

} // namespace platform
