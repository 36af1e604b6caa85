#include "corekit/platform/outputtail.h"

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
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

OutputTail::OutputTail(size_t maxLines, size_t maxBytes)
    : maxLines_(maxLines ? maxLines : 1), maxBytes_(maxBytes > kEllipsis.size() ? maxBytes : kEllipsis.size() + 1)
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
    // The unfinished line takes its room too.
    const size_t open = current_.empty() ? 0 : 1;
    while (!lines_.empty() && (lines_.size() + open > maxLines_ || bytes_ + current_.size() > maxBytes_))
        dropOldest();
}

void OutputTail::endLine()
{
    if (!cut_ && !current_.empty() && current_.back() == '\r')
        current_.pop_back();
    if (!blank(current_)) {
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
    bytes_ -= lines_.front().size();
    lines_.erase(lines_.begin());
}

std::vector<std::string> OutputTail::lines() const
{
    std::vector<std::string> out = lines_;
    std::string last = current_;
    if (!cut_ && !last.empty() && last.back() == '\r')
        last.pop_back();
    if (!blank(last))
        out.push_back(std::move(last));
    return out;
}

struct ErrorOutput::State {
    int readFd = -1;
    int stopFd = -1; // an eventfd: the child has ended (or the owner is gone)
    std::mutex mutex;
    std::condition_variable ready;
    OutputTail tail;
    bool complete = false; // the tail holds all the child wrote; later output is dropped

    ~State()
    {
        if (readFd >= 0)
            close(readFd);
        if (stopFd >= 0)
            close(stopFd);
    }
};

namespace {

// Reads the pipe until every writer has closed it. Once asked to stop, it reads what is in the
// pipe now into the tail (all the ended child wrote), marks the tail complete, and afterwards
// drops what other writers still send, so none of them ever meets a full or closed pipe.
void readPipe(const std::shared_ptr<ErrorOutput::State> &state)
{
    char buffer[4096];
    bool complete = false;
    auto markComplete = [&] {
        std::lock_guard lock(state->mutex);
        state->complete = complete = true;
        state->ready.notify_all();
    };
    // Reads until the pipe is empty; true at its end (every writer closed it) or on an error.
    auto drain = [&] {
        for (;;) {
            const ssize_t n = read(state->readFd, buffer, sizeof buffer);
            if (n > 0) {
                if (!complete) {
                    std::lock_guard lock(state->mutex);
                    state->tail.append(std::string_view(buffer, static_cast<size_t>(n)));
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    };
    for (;;) {
        pollfd fds[2] = {{state->readFd, POLLIN, 0}, {state->stopFd, POLLIN, 0}};
        if (poll(fds, complete ? 1 : 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents && drain())
            break;
        if (!complete && fds[1].revents) {
            // The child has ended: all it wrote is in the pipe by now.
            if (drain())
                break;
            markComplete();
        }
    }
    if (!complete)
        markComplete();
}

} // namespace

ErrorOutput::ErrorOutput()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    auto state = std::make_shared<State>();
    state->readFd = fds[0];
    state->stopFd = eventfd(0, EFD_CLOEXEC);
    // Only this side reads without blocking: the child's writes block as usual.
    if (state->stopFd < 0 || fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK) != 0) {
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

ErrorOutput::~ErrorOutput()
{
    started();
    if (state_ && !finished_) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(state_->stopFd, &one, sizeof one);
    }
}

void ErrorOutput::started()
{
    if (writeFd_ >= 0)
        close(writeFd_);
    writeFd_ = -1;
}

std::vector<std::string> ErrorOutput::finish()
{
    started();
    if (!state_ || finished_)
        return {};
    finished_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(state_->stopFd, &one, sizeof one);
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [this] { return state_->complete; });
    return state_->tail.lines();
}

} // namespace corekit::platform
