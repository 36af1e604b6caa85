#pragma once
// The last lines a child process writes to its standard error, for the reason of its failure.
// Only a bounded tail is kept, however much the child writes.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corekit::platform {

// The last lines of a text that arrives in pieces, within maxLines lines and maxBytes bytes in
// all. Lines end with "\n" (a "\r" before it is dropped); blank lines are skipped; an unfinished
// last line counts as a line. A line longer than maxBytes keeps its beginning, cut at a character
// boundary and ended with "…". Not thread-safe.
class OutputTail {
public:
    explicit OutputTail(size_t maxLines = 10, size_t maxBytes = 4096);
    void append(std::string_view piece);
    // Oldest first.
    std::vector<std::string> lines() const;

private:
    void endLine();
    void dropOldest();

    size_t maxLines_, maxBytes_;
    std::vector<std::string> lines_; // finished lines, oldest first
    size_t bytes_ = 0;               // of lines_
    std::string current_;            // the unfinished line
    bool cut_ = false;               // current_ was cut: the rest of the line is skipped
};

// A pipe for a child's standard error (StartInfo::errorFd), read into an OutputTail on a thread
// of its own while the child runs, so a child that writes much never waits on a full pipe.
// One owner thread.
class ErrorOutput {
public:
    ErrorOutput();
    // Stops the reading when finish() was not called; never waits.
    ~ErrorOutput();
    ErrorOutput(const ErrorOutput &) = delete;
    ErrorOutput &operator=(const ErrorOutput &) = delete;

    // The writing end for the child; -1 when no pipe could be made (the child's standard error
    // then goes nowhere and finish() gives nothing).
    int writeFd() const { return writeFd_; }
    // Call once the child was started (or failed to start): closes this program's copy of the
    // writing end.
    void started();
    // Call once the child has ended: what it wrote, as its kept tail. Programs the child left
    // running with the same standard error (wine's server and services) may keep the pipe open
    // long after: this does not wait for them; their output is read and dropped in the
    // background until they close it.
    std::vector<std::string> finish();

    struct State; // shared with the reading thread

private:
    std::shared_ptr<State> state_;
    int writeFd_ = -1;
    bool finished_ = false;
};

} // namespace corekit::platform
