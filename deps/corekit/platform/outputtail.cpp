#include "corekit/platform/outputtail.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace corekit::platform {

namespace {

constexpr std::string_view kEllipsis = "…";

bool blank(std::string_view line)
{
    return line.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

// Cuts text to at most size bytes without splitting a UTF-8 character.
void cutAtCharacter(std::string &text, size_t size)
{
    if (text.size() <= size)
        return;
    text.resize(size);
    size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return;
    const auto c = static_cast<unsigned char>(text[lead - 1]);
    const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (lead - 1 + length > text.size())
        text.resize(lead - 1);
}

} // namespace

OutputTail::OutputTail(size_t maxLines, size_t maxBytes, std::string reasonMark)
    : maxLines_(maxLines ? maxLines : 1), maxBytes_(maxBytes > kEllipsis.size() ? maxBytes : kEllipsis.size() + 1),
      reasonMark_(std::move(reasonMark))
{
}

void OutputTail::append(std::string_view piece)
{
    while (!piece.empty()) {
        const size_t newline = piece.find('\n');
        const std::string_view part = piece.substr(0, newline);
        if (!cut_) {
            if (current_.size() + part.size() <= maxBytes_) {
                current_.append(part);
            } else {
                current_.append(part.substr(0, maxBytes_ - current_.size()));
                cutAtCharacter(current_, maxBytes_ - kEllipsis.size());
                current_.append(kEllipsis);
                cut_ = true;
            }
        }
        if (newline == std::string_view::npos)
            break;
        endLine();
        piece.remove_prefix(newline + 1);
    }
}

void OutputTail::end()
{
    endLine();
}

void OutputTail::endLine()
{
    if (!cut_ && !current_.empty() && current_.back() == '\r')
        current_.pop_back();
    if (!blank(current_)) {
        if (!reasonMark_.empty() && current_.starts_with(reasonMark_))
            reason_ = lines_.size();
        bytes_ += current_.size();
        lines_.push_back(std::move(current_));
    }
    current_.clear();
    cut_ = false;
    while (lines_.size() > maxLines_ || bytes_ > maxBytes_)
        dropOldest();
}

void OutputTail::dropOldest()
{
    // The reason line stays: the oldest of the others goes. It alone is always within the bounds.
    const size_t oldest = reason_ == 0 ? 1 : 0;
    bytes_ -= lines_[oldest].size();
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(oldest));
    if (reason_ != SIZE_MAX && reason_ > oldest)
        --reason_;
}

std::vector<std::string> OutputTail::lines() const
{
    return lines_;
}

struct ErrorOutput::State {
    explicit State(std::string reasonMark) : tail(10, 4096, std::move(reasonMark)) {}

    int readFd = -1;
    int notifyFd = -1; // an eventfd: the owner has something to say (pidFd, stop)
    std::mutex mutex;
    std::condition_variable ready;
    OutputTail tail;
    int pidFd = -1;        // the child's, once it was started
    bool stop = false;     // the owner is done: the child has ended (or the owner is gone)
    bool complete = false; // the tail holds all the child wrote; later output is dropped

    ~State()
    {
        for (const int fd : {readFd, notifyFd, pidFd})
            if (fd >= 0)
                close(fd);
    }
};

namespace {

// Reads the pipe until every writer has closed it. Once the child has ended (its pidfd says so,
// or the owner does), it reads what the pipe holds at that moment into the tail (all the child
// wrote, as its end closed its writing end), marks the tail complete, and afterwards drops what
// other writers still send, so none of them ever meets a full or closed pipe.
void readPipe(const std::shared_ptr<ErrorOutput::State> &state)
{
    char buffer[4096];
    int pidFd = -1;
    bool complete = false;
    auto markComplete = [&](bool atEnd) {
        std::lock_guard lock(state->mutex);
        if (atEnd)
            state->tail.end();
        state->complete = complete = true;
        state->ready.notify_all();
    };
    // Reads at most limit bytes of what the pipe holds, into the tail when keep: 1 at its end
    // (every writer closed it), -1 on an error, 0 when it holds no more now or the limit was read.
    auto drain = [&](size_t limit, bool keep) {
        while (limit > 0) {
            const ssize_t n = read(state->readFd, buffer, std::min(sizeof buffer, limit));
            if (n > 0) {
                limit -= static_cast<size_t>(n);
                if (keep) {
                    std::lock_guard lock(state->mutex);
                    state->tail.append(std::string_view(buffer, static_cast<size_t>(n)));
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                return 1;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
        return 0;
    };
    for (;;) {
        pollfd fds[3] = {{state->readFd, POLLIN, 0}, {state->notifyFd, POLLIN, 0}, {pidFd, POLLIN, 0}};
        const nfds_t count = complete ? 1 : pidFd >= 0 ? 3 : 2;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        bool ended = count == 3 && fds[2].revents;
        if (count >= 2 && fds[1].revents) {
            std::uint64_t value = 0;
            [[maybe_unused]] const ssize_t n = read(state->notifyFd, &value, sizeof value);
            std::lock_guard lock(state->mutex);
            pidFd = state->pidFd;
            ended = ended || state->stop;
        }
        if (ended) {
            // What the pipe holds now is all the child wrote, and what others wrote up to now.
            int pending = 0;
            if (ioctl(state->readFd, FIONREAD, &pending) != 0 || pending < 0)
                pending = 0;
            int at = drain(static_cast<size_t>(pending), true);
            // Past that: the pipe's end (its unfinished line then counts), or others' output,
            // which is dropped.
            if (at == 0)
                at = drain(1, false);
            markComplete(at == 1);
            if (at != 0)
                break;
            continue;
        }
        if (fds[0].revents) {
            const int at = drain(SIZE_MAX, !complete);
            if (at != 0) {
                if (!complete)
                    markComplete(at == 1);
                break;
            }
        }
    }
    if (!complete)
        markComplete(false);
}

} // namespace

ErrorOutput::ErrorOutput(std::string reasonMark)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    auto state = std::make_shared<State>(std::move(reasonMark));
    state->readFd = fds[0];
    state->notifyFd = eventfd(0, EFD_CLOEXEC);
    // Only this side reads without blocking: the child's writes block as usual.
    if (state->notifyFd < 0 || fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK) != 0) {
        close(fds[1]);
        return;
    }
    try {
        std::thread(readPipe, state).detach();
    } catch (const std::system_error &) {
        close(fds[1]);
        return;
    }
    state_ = std::move(state);
    writeFd_ = fds[1];
}

namespace {

void tell(ErrorOutput::State &state)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(state.notifyFd, &one, sizeof one);
}

} // namespace

ErrorOutput::~ErrorOutput()
{
    started();
    if (state_ && !finished_) {
        {
            std::lock_guard lock(state_->mutex);
            state_->stop = true;
        }
        tell(*state_);
    }
}

void ErrorOutput::started(int pid)
{
    const bool first = writeFd_ >= 0;
    if (writeFd_ >= 0)
        close(writeFd_);
    writeFd_ = -1;
    if (!first || !state_ || pid <= 0)
        return;
    // Not waited for yet, so the pid is still the child's.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return; // its end then comes with finish()
    {
        std::lock_guard lock(state_->mutex);
        state_->pidFd = fd;
    }
    tell(*state_);
}

std::vector<std::string> ErrorOutput::finish()
{
    started();
    if (!state_ || finished_)
        return {};
    finished_ = true;
    std::unique_lock lock(state_->mutex);
    state_->stop = true;
    lock.unlock();
    tell(*state_);
    lock.lock();
    state_->ready.wait(lock, [this] { return state_->complete; });
    return state_->tail.lines();
}

} // namespace corekit::platform
