#pragma once

#include <functional>

#include <QString>

namespace platform {

enum class DebugFile { dictation, audio };

// A system log line's priority. The app's own lines are notices; the speech engine's lines
// keep their weight: its chatter at the debug level, which a terminal never shows.
enum class LogLevel { debug, notice, warning, error };

// Lines are "[Component] message", as the caller writes them.
void logOut(const QString& line);
// The journal; always through a constant format so that no text is taken as a format.
void logSystem(const QString& line, LogLevel level = LogLevel::notice);
void logBoth(const QString& line);
// Tests read their own process's system log lines here (the journal is not theirs to read);
// the application sets none. Any thread; an empty function stops it.
void setSystemLogObserver(std::function<void(const QString&, LogLevel)> observer);

// The per-user state folder ($XDG_STATE_HOME/Quillmar), created 0700 on first use.
QString stateFolder();
QString debugFilePath(DebugFile file);
// Each line is "[<ISO 8601 time>] <message>"; files are 0600 and never followed through links.
void appendDebugLine(DebugFile file, const QString& message);
void rewriteDebugFile(DebugFile file, const QString& message);

} // namespace platform
