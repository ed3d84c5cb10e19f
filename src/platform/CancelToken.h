#pragma once

#include <atomic>

#include <QObject>

namespace platform {

// A cancel flag shared between the main thread, which sets it, and worker threads, which
// poll it (whisper.cpp's abort callback). `cancelled` is emitted on the thread that cancels.
class CancelToken : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void cancel()
    {
        if (!m_cancelled.exchange(true)) emit cancelled();
    }
    bool isCancelled() const { return m_cancelled.load(); }

signals:
    void cancelled();

private:
    std::atomic<bool> m_cancelled { false };
};

} // namespace platform
