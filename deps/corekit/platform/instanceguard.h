#pragma once
// One running copy per user (in place of a named mutex and a message to the running copy's
// window): a lock file held with flock for the whole run, and a local socket on which the running
// copy accepts small requests from later copies of the same user. Both live in
// $XDG_CONFIG_HOME/Lumora (default ~/.config/Lumora, made 0700), never in the data folder.
//
// Threads: one object, owned by main on the GUI thread. The descriptors are close-on-exec, so a
// restarted copy does not inherit them.

#include <cstdint>
#include <optional>
#include <string>

namespace corekit::platform {

class InstanceGuard
{
public:
    enum class State {
        Owner,     // this is the first copy; it holds the lock (and listens, when it can)
        Running,   // another copy holds the lock
        Unguarded, // the lock file cannot be had: go on as the first copy, without a guard
    };

    explicit InstanceGuard(std::string name);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    State acquire();

    // Second copy: hands message to the running copy. False when nobody listens.
    bool send(std::uint32_t message) const;

    // First copy: the listening socket (non-blocking; -1 when there is none), to watch for
    // readability, and the accept of one pending request. Requests from another user, or that
    // send no whole message within a short time, give nothing.
    int listenFd() const { return listenFd_; }
    std::optional<std::uint32_t> acceptRequest() const;

    // Closes the socket (removing its file) and gives up the lock.
    void release();

    std::string lockPath() const;
    std::string socketPath() const;

private:
    std::string folder_;
    std::string name_;
    int lockFd_ = -1;
    int listenFd_ = -1;
};

} // namespace corekit::platform
