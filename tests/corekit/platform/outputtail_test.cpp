// The last lines of a child's error output: the bounded tail, and the pipe read while the child
// runs, given back when it ends even while programs it left behind hold the pipe open.
#include "corekit/platform/outputtail.h"
#include "corekit/platform/process.h"

#include "tempenv.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace corekit::platform;

TEST(OutputTail, KeepsTheLastLinesWithinItsBounds)
{
    using Lines = std::vector<std::string>;
    const struct {
        const char *what;
        std::vector<std::string> pieces;
        bool ended; // end() was called: the unfinished line counts
        size_t maxLines, maxBytes;
        Lines kept;
    } cases[] = {
        {"lines split across pieces", {"wi", "ne: a\r", "\nsec", "ond\n"}, false, 10, 4096, {"wine: a", "second"}},
        {"blank lines skipped, an unfinished line counts at the end", {"a\n\n  \r\nb\nunfinished"}, true, 10, 4096,
         {"a", "b", "unfinished"}},
        // Someone may still be writing it ("fixme:ch" of "fixme:chatter").
        {"an unfinished line does not count before the end", {"a\nb\n0040:fixme:ch"}, false, 10, 4096, {"a", "b"}},
        {"the last lines", {"1\n2\n3\n", "4\n5"}, true, 3, 4096, {"3", "4", "5"}},
        {"the last bytes", {"0123456789\n", "abcdefghij\n", "ABCDEFGHIJ\n"}, false, 10, 25, {"abcdefghij", "ABCDEFGHIJ"}},
        {"an unfinished line takes its room at the end", {"0123456789\nabcdefghij\nABCDE"}, true, 2, 4096,
         {"abcdefghij", "ABCDE"}},
        // 中 and … are 3 bytes each: within 20 bytes, five of them and the cut's "…"; the rest of
        // the line is passed over.
        {"a long line keeps its beginning", {"中中中中中中", "中中\nok\n"}, false, 10, 20, {"中中中中中…", "ok"}},
        {"nothing", {}, true, 10, 4096, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OutputTail tail(c.maxLines, c.maxBytes);
        for (const auto &piece : c.pieces)
            tail.append(piece);
        if (c.ended)
            tail.end();
        EXPECT_EQ(tail.lines(), c.kept);
    }

    // However much arrives, what is kept stays within the bound.
    OutputTail tail(10, 4096);
    const std::string line(1000, 'x');
    for (int i = 0; i < 10000; ++i)
        tail.append(line + "\n");
    tail.append("the reason\n");
    const Lines kept = tail.lines();
    size_t bytes = 0;
    for (const auto &l : kept)
        bytes += l.size();
    EXPECT_LE(bytes, 4096u);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), "the reason");
}

// The last line with the reason mark stays among the lines kept, whatever follows it; the others
// keep the bounds.
TEST(OutputTail, KeepsTheReasonWhateverFollows)
{
    using Lines = std::vector<std::string>;
    const struct {
        const char *what;
        std::string text;
        size_t maxLines, maxBytes;
        Lines kept;
    } cases[] = {
        {"lines after the reason", "a\nwine: why\nb\nc\nd\ne\n", 3, 4096, {"wine: why", "d", "e"}},
        {"the last reason", "wine: first\nwine: second\nb\nc\nd\n", 3, 4096, {"wine: second", "c", "d"}},
        {"within the bytes", "wine: why\n0123456789\nabcdefghij\n", 10, 20, {"wine: why", "abcdefghij"}},
        {"the reason alone", "wine: why\nb\nc\n", 1, 4096, {"wine: why"}},
        {"no reason", "a\nb\nc\n", 2, 4096, {"b", "c"}},
        {"the mark begins the line", "x wine: no\na\nb\n", 2, 4096, {"a", "b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OutputTail tail(c.maxLines, c.maxBytes, "wine: ");
        tail.append(c.text);
        EXPECT_EQ(tail.lines(), c.kept);
    }

    OutputTail tail(10, 4096, "wine: ");
    tail.append("wine: cannot use directory /x : Not a directory\n");
    for (int i = 0; i < 10000; ++i)
        tail.append("0040:fixme:chatter " + std::to_string(i) + "\n");
    const Lines kept = tail.lines();
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.front(), "wine: cannot use directory /x : Not a directory");
    EXPECT_EQ(kept.back(), "0040:fixme:chatter 9999");
}

// A child that writes more than a pipe holds, then its reason, and leaves a program behind that
// keeps the pipe open (as wine leaves its server): the child runs to its end, and its tail comes
// back without waiting for the program left behind.
TEST(ErrorOutput, TailOfAChildThatLeavesAWriterBehind)
{
    const fs::path dir = lmtest::makeTempDir("errtail");
    const fs::path script = dir / "chatty.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                             "i=0\n"
                             "while [ $i -lt 3000 ]; do echo \"noise $i of a chatty child\" >&2; i=$((i+1)); done\n"
                             "printf 'why it failed\\n' >&2\n"
                             "sleep 600 &\n"
                             "echo $! > \"$1\"\n"
                             "echo 'to standard output' \n"
                             "exit 4\n";
    fs::permissions(script, fs::perms(0755));

    ErrorOutput output;
    StartInfo info;
    info.program = script;
    info.arguments = {(dir / "left").string()};
    info.quiet = true;
    info.errorFd = output.writeFd();
    ASSERT_GE(info.errorFd, 0);
    std::string error;
    auto process = Process::start(info, &error);
    output.started();
    ASSERT_TRUE(process) << error;
    ASSERT_TRUE(process->wait(60000)); // a full pipe no one reads would stop the child here
    EXPECT_EQ(process->exitCode(), 4u);
    const std::vector<std::string> lines = output.finish(); // a wait for the pipe's end would hang here
    std::ifstream left(dir / "left");
    pid_t pid = 0;
    left >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0); // the program left behind still holds the pipe
    kill(pid, SIGKILL);

    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "noise 2991 of a chatty child");
    EXPECT_EQ(lines.back(), "why it failed");
}

namespace {

std::string readAll(int fd)
{
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
    return text;
}

} // namespace

// A child that writes its reason and ends, leaving a program behind that holds its standard
// error and, after the child's end, writes chatter that ends in an unfinished line, and then waits
// (as wine's services do): the child's reason is kept however much chatter follows, and the line
// still being written does not count.
TEST(ErrorOutput, ReasonOfAChildOutlastsTheChatterOfWhatItLeftBehind)
{
    const fs::path dir = lmtest::makeTempDir("errtail");
    ASSERT_EQ(mkfifo((dir / "go").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "done").c_str(), 0600), 0);
    const fs::path script = dir / "reason.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                             "echo '0024:fixme:ntdll:before the reason' >&2\n"
                             "echo 'wine: cannot use directory /x : Not a directory' >&2\n"
                             "echo '0024:fixme:ntdll:after the reason' >&2\n"
                             "( read -r go < \"$1/go\"\n"
                             "  i=0\n"
                             "  while [ $i -lt 20 ]; do echo \"0040:fixme:chatter $i\" >&2; i=$((i+1)); done\n"
                             "  printf '0040:fixme:ch' >&2\n"
                             "  echo done > \"$1/done\"\n"
                             "  exec sleep 600 ) &\n"
                             "echo $! > \"$1/left\"\n"
                             "exit 3\n";
    fs::permissions(script, fs::perms(0755));

    ErrorOutput output("wine: ");
    StartInfo info;
    info.program = script;
    info.arguments = {dir.string()};
    info.quiet = true;
    info.errorFd = output.writeFd();
    std::string error;
    auto process = Process::start(info, &error);
    output.started(process ? process->pid() : -1);
    ASSERT_TRUE(process) << error;
    ASSERT_TRUE(process->wait(60000));
    // The chatter comes after the child's end, and is all written before the tail is asked for.
    const int go = open((dir / "go").c_str(), O_WRONLY);
    ASSERT_GE(go, 0);
    ASSERT_EQ(write(go, "go\n", 3), 3);
    close(go);
    const int done = open((dir / "done").c_str(), O_RDONLY);
    ASSERT_GE(done, 0);
    EXPECT_EQ(readAll(done), "done\n");
    close(done);
    const std::vector<std::string> lines = output.finish();
    pid_t pid = 0;
    std::ifstream(dir / "left") >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0); // it still holds the pipe
    kill(pid, SIGKILL);

    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "wine: cannot use directory /x : Not a directory"), lines.end())
        << ::testing::PrintToString(lines);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "0040:fixme:ch"), lines.end()) << ::testing::PrintToString(lines);
}

// An unfinished last line counts once every writer has closed the pipe, and not while a program
// the child left behind may still add to it.
TEST(ErrorOutput, UnfinishedLastLineCountsOnlyAtTheEndOfTheOutput)
{
    const fs::path dir = lmtest::makeTempDir("errtail");
    const fs::path script = dir / "unfinished.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                             "echo 'wine: the reason' >&2\n"
                             "[ -z \"$1\" ] || { sleep 600 & echo $! > \"$1\"; }\n"
                             "printf 'unfinished' >&2\n"
                             "exit 1\n";
    fs::permissions(script, fs::perms(0755));
    for (const bool leftBehind : {false, true}) {
        SCOPED_TRACE(leftBehind);
        ErrorOutput output;
        StartInfo info;
        info.program = script;
        if (leftBehind)
            info.arguments = {(dir / "left").string()};
        info.quiet = true;
        info.errorFd = output.writeFd();
        auto process = Process::start(info);
        output.started(process ? process->pid() : -1);
        ASSERT_TRUE(process);
        ASSERT_TRUE(process->wait(60000));
        const std::vector<std::string> lines = output.finish();
        if (leftBehind) {
            pid_t pid = 0;
            std::ifstream(dir / "left") >> pid;
            ASSERT_GT(pid, 0);
            kill(pid, SIGKILL);
            EXPECT_EQ(lines, std::vector<std::string>{"wine: the reason"});
        } else {
            EXPECT_EQ(lines, (std::vector<std::string>{"wine: the reason", "unfinished"}));
        }
    }
}

// A child that could not be started leaves an empty tail, at once.
TEST(ErrorOutput, NothingFromAChildNeverStarted)
{
    ErrorOutput output;
    StartInfo info;
    info.program = "/no/such/program";
    info.errorFd = output.writeFd();
    EXPECT_FALSE(Process::start(info));
    output.started();
    EXPECT_TRUE(output.finish().empty());
}
