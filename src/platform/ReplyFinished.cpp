#include "platform/ReplyFinished.h"

#include <QNetworkReply>

namespace platform {

bool ReplyFinished::await_ready() const noexcept
{
    return reply->isFinished();
}

void ReplyFinished::await_suspend(std::coroutine_handle<> caller) const
{
    // Queued: delivered as an event to the reply once its signal has returned; dropped with the
    // reply if that goes first.
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [caller] { caller.resume(); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

} // namespace platform
