#pragma once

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

private:
    int m_file = -1;
    int m_realOutput = -1;
};
