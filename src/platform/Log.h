#pragma once

#include <functional>

#include <QString>

namespace platform {

enum class DebugFile { dictation, audio };

// Lines are "[Component] message", as the caller writes them.
void logOut(const QString& line);
// The journal; always through a constant format so that no text is taken as a format.
void logSystem(const QString& line);
void logBoth(const QString& line);
// Tests read their own process's system log lines here (the journal is not theirs to read);
// the application sets none. Any thread; an empty function stops it.
void setSystemLogObserver(std::function<void(const QString&)> observer);

// The per-user state folder ($XDG_STATE_HOME/Quillmar), created 0700 on first use.
QString stateFolder();
QString debugFilePath(DebugFile file);
// Each line is "[<ISO 8601 time>] <message>"; files are 0600 and never followed through links.
void appendDebugLine(DebugFile file, const QString& message);
void rewriteDebugFile(DebugFile file, const QString& message);

} // namespace platform
