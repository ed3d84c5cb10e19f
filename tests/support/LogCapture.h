#pragma once

#include <memory>

#include <QMutex>
#include <QStringList>

// Collects the "[Component] message" lines the process writes to standard output while it
// lives; on destruction they are written on to the real output, so test logs stay complete.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QString text() const;
    QStringList lines() const;
    // The system log lines written meanwhile, in order.
    QStringList systemLines() const;

private:
    struct SystemLines
    {
        QMutex mutex;
        QStringList lines;
    };
    std::shared_ptr<SystemLines> m_system = std::make_shared<SystemLines>();
    int m_file = -1;
    int m_realOutput = -1;
};
