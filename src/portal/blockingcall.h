#pragma once
// The blocking road of the portal client: the caller waits for a request that runs as a job of the
// program's thread pool.
//
// On the GUI thread (or any thread running an event loop) the caller waits in a nested QEventLoop,
// so its windows, timers and queued calls keep running. The job works on state shared with the
// caller (answer, result, its own message text) and hands the delivery to the caller's thread as a
// queued call into the waiting loop; Qt drops that call when the loop is already gone. The caller
// copies answer and message out only after a delivery; a wait that ended without one (the
// application quit) returns 0 and leaves the caller's answer untouched.
//
// A caller that is itself a pool job (or any thread without a running event loop) runs the request
// directly on its own thread instead: waiting on the same pool could deadlock it.

#include <functional>
#include <memory>
#include <string>
#include <utility>

class QThreadPool;

namespace lmportal {

using MsgHolder = std::shared_ptr<std::string>;

namespace blocking {
// True when the calling thread should run the request itself.
bool runsDirectly();
// Starts work on the pool and waits in a nested loop; true when the work delivered.
bool waitFor(std::function<void()> work);
// The pool the jobs run on: the program's pool when it exists, else Qt's global pool.
QThreadPool *pool();
void setPoolForTesting(QThreadPool *pool);
} // namespace blocking

// Runs transfer(answer, message) on the blocking road and copies the results out as described
// above. Answer must be default-constructible and movable.
template <class Answer, class Transfer> int loopCall(Answer &out, const MsgHolder &msg, Transfer transfer)
{
    if (blocking::runsDirectly())
        return transfer(out, msg);
    struct Shared {
        Answer answer{};
        int result = 0;
        MsgHolder msg;
    };
    auto shared = std::make_shared<Shared>();
    if (msg)
        shared->msg = std::make_shared<std::string>(*msg);
    const bool delivered = blocking::waitFor(
        [shared, transfer = std::move(transfer)]() mutable { shared->result = transfer(shared->answer, shared->msg); });
    if (!delivered)
        return 0;
    out = std::move(shared->answer);
    if (msg && shared->msg)
        *msg = *shared->msg;
    return shared->result;
}

} // namespace lmportal
