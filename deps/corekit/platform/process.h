#pragma once
// Child processes: start, wait, exit code, kill, suspend and resume.
//
// A started child is held by a Process through a pidfd, so a wait or a kill can never reach a
// process that merely reuses the child's pid. One Process may be shared between threads (through
// the shared_ptr that start() gives): one thread may wait while another kills; every member is
// safe to call from any thread. When the last owner drops a child that has not been reaped, a
// background reaper waits for it, so no zombie is left behind.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corekit::platform {

// Splits a Windows parameter line into arguments: blanks separate words; double quotes group
// words, also in the middle of a word (X="a b" is one argument X=a b); 2n backslashes before a
// quote give n backslashes, 2n+1 give n and a literal quote; "" inside quotes is a literal quote.
std::vector<std::string> splitCommandLine(std::string_view line);

// Exit code of a child as the Windows callers know it: a normal exit gives its status; death by
// a signal gives the Windows code the emulator adapters react to.
std::uint32_t exitCodeFromSignal(int signal);

// Exit code of a Windows program that ran through the compatibility runner, which passes on only
// the low 8 bits: the Windows code those bits stand for among the codes callers act on (access
// violation, heap corruption, breakpoint, 0xFFFFFFFE, an installer's 1638 and 3010); any other
// status stays as it is.
std::uint32_t exitCodeFromRunner(int status);

struct StartInfo {
    std::filesystem::path program;       // file to run; a bare name is looked up in workingDir, then PATH
    std::vector<std::string> arguments;  // arguments that need no splitting
    std::string parameters;              // a Windows parameter line, split and appended to arguments
    std::filesystem::path workingDir;    // empty: the program's current folder
    // Extra environment for this child only; a name given here replaces the inherited value.
    std::vector<std::pair<std::string, std::string>> environment;
    bool quiet = false;                  // standard output and error go to /dev/null
    // When 0 or more, the child's standard error goes to this descriptor (an ErrorOutput's pipe,
    // outputtail.h), also when quiet.
    int errorFd = -1;
};

// Why a start failed, for callers that tell the user more than "could not start".
enum class StartFailure {
    None,
    NotFound,         // no such program
    NoRunner,         // a Windows program, and no compatibility runner
    RunnerPrefix,     // the runner could not prepare its prefix
    Runner32BitMissing, // a 32-bit Windows program, and the runner has no 32-bit part
    Spawn,            // the system refused to start it
};

// Files below this folder that lack the execute bit get u+x before they run (archives made on
// Windows carry none). Until this is called, the folder is the data folder
// (appDataFolder()/Lumora); an empty folder allows it nowhere.
void setExecutableRoot(const std::filesystem::path &folder);
// Back to the data folder, as before any setExecutableRoot.
void resetExecutableRoot();

// Runner command for Windows programs and batch files: LM_WINDOWS_RUNNER (split as a parameter
// line), else "wine"; a program named without a folder is looked up on PATH and given as its full
// path (posix_spawn does not search PATH). Empty when the program cannot be found.
std::vector<std::string> windowsRunner();

class Process {
public:
    // Starts the program without a shell. A Windows program ("MZ" header) or batch file
    // (.bat/.cmd) runs through windowsRunner() with runnerEnvironment() (runnerprefix.h) under
    // the caller's environment, and its exit code is then exitCodeFromRunner of the runner's
    // status. With wine as the runner, its prefix is prepared first (prepareRunnerPrefix: the
    // first time 20 to 30 seconds), and a 32-bit program is refused when wine cannot run one. On
    // failure gives nullptr and, when given, a one-line reason and its kind.
    static std::shared_ptr<Process> start(const StartInfo &info, std::string *error = nullptr,
                                          StartFailure *failure = nullptr);

    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    int pid() const { return m_pid; }
    // Started through the Windows-compatibility runner.
    bool throughRunner() const { return m_throughRunner; }

    // Waits until the child ends; timeoutMs < 0 waits without a limit. True when it has ended
    // (and is reaped), false on time-out.
    bool wait(int timeoutMs = -1);
    // Whether the child is still running (reaps it when it has ended).
    bool running();
    // The exit code once the child has ended and been reaped by wait() or running().
    std::optional<std::uint32_t> exitCode() const;

    // SIGKILL. False when the child has already ended (no other process is ever touched).
    bool kill();
    bool suspend();  // SIGSTOP
    bool resume();   // SIGCONT

private:
    Process(int pid, int pidfd, bool throughRunner)
        : m_pid(pid), m_pidfd(pidfd), m_throughRunner(throughRunner) {}
    bool reap(bool block);
    bool signal(int sig);

    const int m_pid;
    const int m_pidfd;
    const bool m_throughRunner;  // a Windows program started through windowsRunner()
    mutable std::mutex m_mutex;
    bool m_ended = false;                     // reaped
    std::optional<std::uint32_t> m_exitCode;  // empty when reaped elsewhere
};

} // namespace corekit::platform
