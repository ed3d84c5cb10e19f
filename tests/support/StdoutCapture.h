#pragma once

#include <QString>
#include <QStringList>

// Catches what the process writes to standard output ("[Component] message" log lines)
// while it lives, and passes it on to the real output when it ends, so nothing is lost.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written so far.
    QString text() const;
    QStringList lines() const;

private:
    int m_savedFd = -1;
    int m_fileFd = -1;
};
