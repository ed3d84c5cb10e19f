#pragma once

#include <coroutine>

class QNetworkReply;

namespace platform {

// `co_await ReplyFinished { reply }` waits for the reply to end and resumes the caller on a later
// turn of the event loop, never inside the reply's own signals. Qt goes on using the reply after
// it emits finished(), and a caller resumed there may free the reply or its owner (the whole
// chain of awaiting coroutines runs to its end inside the signal), or free the coroutine frame
// that the code which ended the reply (a time-out's handler, a size check) still uses.
// If the reply is deleted before it ends, the caller is not resumed.
struct ReplyFinished
{
    QNetworkReply* reply;

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> caller) const;
    void await_resume() const noexcept { }
};

} // namespace platform
