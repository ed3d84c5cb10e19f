#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QMutex>
#include <QStringList>

#include "platform/Log.h"

// Collects the "[Component] message" lines the process writes to standard output while it
// lives; on destruction they are written on to the real output, so test logs stay complete.
class LogCapture
{
public:
    // Standard error too, when a test checks all that a terminal would show.
    enum class Streams { out, outAndErrors };

    explicit LogCapture(Streams streams = Streams::out);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QString text() const;
    QStringList lines() const;
    // Standard error's text meanwhile (empty unless captured).
    QString errorText() const;
    // The system log lines written meanwhile, in order; all of them, or those at one level.
    QStringList systemLines() const;
    QStringList systemLines(platform::LogLevel level) const;
    // Also called with each system log line as it is written, on the writing thread.
    void onSystemLine(std::function<void(const QString&, platform::LogLevel)> hook);

private:
    struct SystemLines
    {
        QMutex mutex;
        QList<std::pair<QString, platform::LogLevel>> lines;
        std::function<void(const QString&, platform::LogLevel)> hook;
    };
    struct Redirect
    {
        int stream = -1;
        int file = -1;
        int real = -1;
    };
    static Redirect redirect(int stream);
    static void restore(Redirect& redirect);
    static QByteArray read(const Redirect& redirect);
    std::shared_ptr<SystemLines> m_system = std::make_shared<SystemLines>();
    Redirect m_out;
    Redirect m_errors;
};
