#include "platform/EngineLog.h"

#include <mutex>
#include <string>
#include <string_view>

#include <ggml.h>
#include <whisper.h>

#include "platform/Log.h"

namespace platform {

// What the engine logs on one thread: its lines may come in pieces, and belong to the call
// that thread runs. Thread-local, so the callback takes no lock of its own and waits for no
// other thread.
struct EngineLogLines
{
    static thread_local EngineLogScope* scope;
    static thread_local std::string pending;
    static thread_local ggml_log_level pendingLevel;

    static void write(ggml_log_level level, std::string_view text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.remove_suffix(1);
        if (text.find_first_not_of(" \t") == std::string_view::npos) return;
        const QString message = QString::fromUtf8(text.data(), qsizetype(text.size()));
        const QString line = QStringLiteral("[whisper.cpp] ") + message;
        const bool echo = scope && scope->m_stopping && scope->m_stopping();
        if (echo || (level != GGML_LOG_LEVEL_WARN && level != GGML_LOG_LEVEL_ERROR)) {
            logSystem(line, LogLevel::debug);
            return;
        }
        if (level == GGML_LOG_LEVEL_ERROR && scope && scope->m_firstError.isEmpty())
            scope->m_firstError = message;
        logOut(line);
        logSystem(line, level == GGML_LOG_LEVEL_ERROR ? LogLevel::error : LogLevel::warning);
    }

    static void flush()
    {
        if (pending.empty()) return;
        write(pendingLevel, pending);
        pending.clear();
    }

    static void receive(ggml_log_level level, const char* text, void*)
    {
        if (!text) return;
        // A continuation keeps the level of the line it continues.
        if (level != GGML_LOG_LEVEL_CONT) {
            flush();
            pendingLevel = level;
        }
        pending += text;
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            write(pendingLevel, std::string_view(pending).substr(0, end));
            pending.erase(0, end + 1);
        }
    }
};

thread_local EngineLogScope* EngineLogLines::scope = nullptr;
thread_local std::string EngineLogLines::pending;
thread_local ggml_log_level EngineLogLines::pendingLevel = GGML_LOG_LEVEL_INFO;

void routeEngineLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // whisper.cpp hands the same callback to ggml, here and whenever it sets up a backend.
        whisper_log_set(&EngineLogLines::receive, nullptr);
        ggml_log_set(&EngineLogLines::receive, nullptr);
    });
}

EngineLogScope::EngineLogScope(std::function<bool()> stopping)
    : m_stopping(std::move(stopping))
    , m_outer(EngineLogLines::scope)
{
    EngineLogLines::flush();
    EngineLogLines::scope = this;
}

EngineLogScope::~EngineLogScope()
{
    // A last piece without its line end still belongs to this call.
    EngineLogLines::flush();
    EngineLogLines::scope = m_outer;
}

} // namespace platform
