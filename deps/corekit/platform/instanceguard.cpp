/*
 * Keeps one running instance per name with an exclusive flock on <config folder>/<name>.lock, and
 * lets later instances pass a 32-bit message to the owner over a Unix socket beside the lock.
 * acquire() takes the lock without blocking and, as owner, creates the listening socket anew. A
 * second instance that got Running calls send(), and the owner polls acceptRequest() on its
 * non-blocking socket. release(), also run by the destructor, closes the socket, removes its file
 * and drops the lock.
 */
#include "corekit/platform/instanceguard.h"

#include "corekit/platform/configfolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace corekit::platform {

namespace {

bool fillAddress(const std::string &path, sockaddr_un &addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false; // too long for a socket address: the guard then works without requests
    // Copies the terminating NUL too; the size check above leaves room for it.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

InstanceGuard::InstanceGuard(std::string name) : folder_(privateConfigFolder()), name_(std::move(name)) {}

InstanceGuard::~InstanceGuard() { release(); }

std::string InstanceGuard::lockPath() const { return folder_ + "/" + name_ + ".lock"; }
std::string InstanceGuard::socketPath() const { return folder_ + "/" + name_ + ".sock"; }

InstanceGuard::State InstanceGuard::acquire()
{
    // A second acquire by the owner changes nothing.
    if (lockFd_ >= 0)
        return State::Owner;
    if (folder_.empty() || !makePrivateConfigFolder())
        return State::Unguarded;
    const int fd = open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return State::Unguarded;
    // EWOULDBLOCK means another process holds the lock; any other error leaves this program
    // unguarded rather than reporting a rival.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? State::Running : State::Unguarded;
    }
    lockFd_ = fd;

    // Holding the lock, any socket file left there is stale.
    sockaddr_un addr{};
    if (fillAddress(socketPath(), addr)) {
        // bind fails on an existing file, so the stale one is removed first.
        unlink(socketPath().c_str());
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // umask 0077 during bind makes the socket file owner-only; umask is process-wide, so it is
        // restored right after.
        const mode_t old = umask(0077);
        const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
                        && listen(s, 8) == 0;
        umask(old);
        if (ok)
            listenFd_ = s;
        else if (s >= 0)
            close(s);
    }
    return State::Owner;
}

bool InstanceGuard::send(std::uint32_t message) const
{
    sockaddr_un addr{};
    if (!fillAddress(socketPath(), addr))
        return false;
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    const bool ok = connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
                    && ::send(s, &message, sizeof message, MSG_NOSIGNAL) == sizeof message;
    close(s);
    return ok;
}

std::optional<std::uint32_t> InstanceGuard::acceptRequest() const
{
    if (listenFd_ < 0)
        return std::nullopt;
    // The listening socket is non-blocking, so with no pending connection accept4 fails at once
    // and nothing is returned.
    const int c = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0)
        return std::nullopt;
    std::optional<std::uint32_t> result;
    ucred cred{};
    socklen_t len = sizeof cred;
    // Only a peer with the same effective user id is read; any other connection is closed
    // unanswered.
    if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid()) {
        // The sender writes its message right after connecting; do not wait long for it.
        timeval tv{0, 500000};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::uint32_t message = 0;
        // MSG_WAITALL waits for all four bytes, up to the 0.5 s timeout; a short read gives
        // nothing.
        if (recv(c, &message, sizeof message, MSG_WAITALL) == sizeof message)
            result = message;
    }
    close(c);
    return result;
}

void InstanceGuard::release()
{
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        // The socket file is removed only when this guard created and held the listening socket.
        unlink(socketPath().c_str());
    }
    if (lockFd_ >= 0) {
        close(lockFd_); // closing the descriptor gives up the flock
        lockFd_ = -1;
    }
}

} // namespace corekit::platform
