// The last lines of a child's error output: the bounded tail, and the pipe read while the child
// runs, given back when it ends even while programs it left behind hold the pipe open.
#include "corekit/platform/outputtail.h"
#include "corekit/platform/process.h"

#include "tempenv.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace corekit::platform;

TEST(OutputTail, KeepsTheLastLinesWithinItsBounds)
{
    using Lines = std::vector<std::string>;
    const struct {
        const char *what;
        std::vector<std::string> pieces;
        size_t maxLines, maxBytes;
        Lines kept;
    } cases[] = {
        {"lines split across pieces", {"wi", "ne: a\r", "\nsec", "ond\n"}, 10, 4096, {"wine: a", "second"}},
        {"blank lines skipped, an unfinished line counts", {"a\n\n  \r\nb\nunfinished"}, 10, 4096,
         {"a", "b", "unfinished"}},
        {"the last lines", {"1\n2\n3\n", "4\n5"}, 3, 4096, {"3", "4", "5"}},
        {"the last bytes", {"0123456789\n", "abcdefghij\n", "ABCDEFGHIJ\n"}, 10, 25, {"abcdefghij", "ABCDEFGHIJ"}},
        {"an unfinished line takes its room", {"0123456789\nabcdefghij\nABCDE"}, 2, 4096, {"abcdefghij", "ABCDE"}},
        // 中 and … are 3 bytes each: within 20 bytes, five of them and the cut's "…"; the rest of
        // the line is passed over.
        {"a long line keeps its beginning", {"中中中中中中", "中中\nok\n"}, 10, 20, {"中中中中中…", "ok"}},
        {"nothing", {}, 10, 4096, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OutputTail tail(c.maxLines, c.maxBytes);
        for (const auto &piece : c.pieces)
            tail.append(piece);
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
