#pragma once
// The last lines a child process writes to its standard error, for the reason of its failure.
// Only a bounded tail is kept, however much the child writes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corekit::platform {

// The last lines of a text that arrives in pieces, within maxLines lines and maxBytes bytes in
// all. Lines end with "\n" (a "\r" before it is dropped); blank lines are skipped; an unfinished
// last line counts only once end() says the text has ended (until then it may be anyone's line
// still being written). A line longer than maxBytes keeps its beginning, cut at a character
// boundary and ended with "…". With a reason mark, the last line that begins with it stays among
// the lines kept, however many follow it (the oldest of the others go first): a program's reason
// ("wine: …") outlasts what others write to the same output after it. Not thread-safe.
class OutputTail {
public:
    explicit OutputTail(size_t maxLines = 10, size_t maxBytes = 4096, std::string reasonMark = {});
    void append(std::string_view piece);
    // The text has ended: its unfinished last line counts.
    void end();
    // Oldest first.
    std::vector<std::string> lines() const;

private:
    void endLine();
    void dropOldest();

    size_t maxLines_, maxBytes_;
    std::string reasonMark_;
    std::vector<std::string> lines_; // finished lines, oldest first
    size_t bytes_ = 0;               // of lines_
    size_t reason_ = SIZE_MAX;       // index in lines_ of the last line with the reason mark
    std::string current_;            // the unfinished line
    bool cut_ = false;               // current_ was cut: the rest of the line is skipped
};

// A pipe for a child's standard error (StartInfo::errorFd), read into an OutputTail on a thread
// of its own while the child runs, so a child that writes much never waits on a full pipe. What
// is kept is what the pipe held when the child ended: programs the child left running with the
// same standard error (wine's server and services) may write on and keep the pipe open long
// after; their later output is read and dropped in the background until they close it, and the
// line one of them was writing at the child's end does not count (an unfinished last line counts
// only when every writer has closed the pipe). One owner thread.
class ErrorOutput {
public:
    // reasonMark: as OutputTail's (the line that begins with it is kept).
    explicit ErrorOutput(std::string reasonMark = {});
    // Stops the reading when finish() was not called; never waits.
    ~ErrorOutput();
    ErrorOutput(const ErrorOutput &) = delete;
    ErrorOutput &operator=(const ErrorOutput &) = delete;

    // The writing end for the child; -1 when no pipe could be made (the child's standard error
    // then goes nowhere and finish() gives nothing).
    int writeFd() const { return writeFd_; }
    // Call once the child was started (or failed to start), with its pid while it has not been
    // waited for (-1 for none): closes this program's copy of the writing end; the child's end,
    // as the system tells it, then ends what is kept, without waiting for finish().
    void started(int pid = -1);
    // Call once the child has ended: what it wrote, as its kept tail. Never waits for the
    // programs it left behind.
    std::vector<std::string> finish();

    struct State; // shared with the reading thread

private:
    std::shared_ptr<State> state_;
    int writeFd_ = -1;
    bool finished_ = false;
};

} // namespace corekit::platform
