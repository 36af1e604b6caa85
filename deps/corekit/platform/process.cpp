/*
 * Starts child programs and tracks them until they end. Native programs are spawned directly.
 * Windows programs go through a compatibility runner: a file starting with "MZ", a .bat or .cmd
 * file, or a bare Windows name not found in the working folder. The runner comes from
 * LM_WINDOWS_RUNNER or is wine on PATH. Process::start resolves the program, builds argv and the
 * environment, spawns it and holds the child by a pidfd. Afterwards, reaping and signalling both
 * run under m_mutex on that pidfd, so a signal never reaches a reused pid.
 */
#include "corekit/platform/process.h"
#include "corekit/platform/knownfolders.h"
#include "corekit/platform/processlist.h"
#include "corekit/platform/runnerprefix.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

#ifndef P_PIDFD
// The idtype that makes waitid take a pidfd, for headers that do not define it.
#define P_PIDFD 3
#endif

namespace corekit::platform {

namespace fs = std::filesystem;

namespace {

std::mutex g_rootMutex;
// Tells an explicitly set root, even an empty one, from the default of appDataFolder()/Lumora;
// both globals are guarded by g_rootMutex.
bool g_rootSet = false;
fs::path g_executableRoot;

// Only ASCII letters change, so ".EXE" and ".exe" compare equal and other bytes pass through
// untouched.
std::string lowerAscii(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void setError(std::string *error, std::string text) {
    if (error) *error = std::move(text);
}

enum class Kind { Native, Windows, Missing };

// Anything that is not a regular file (absent, a folder) is Missing. A file shorter than two
// bytes, or a script with a "#!" line, is Native.
Kind classify(const fs::path &file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return Kind::Missing;
    const std::string ext = lowerAscii(file.extension().string());
    if (ext == ".bat" || ext == ".cmd") return Kind::Windows;
    char head[4] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(head, sizeof head);
    if (in.gcount() >= 2 && head[0] == 'M' && head[1] == 'Z') return Kind::Windows;
    return Kind::Native;
}

// Decides by extension alone, for bare names that exist nowhere yet, such as the runner's own
// programs.
bool isWindowsName(const fs::path &name) {
    const std::string ext = lowerAscii(name.extension().string());
    return ext == ".exe" || ext == ".bat" || ext == ".cmd" || ext == ".com";
}

// Archives made on Windows carry no execute bit; files below the executable root get u+x.
void ensureExecutable(const fs::path &file) {
    struct stat st {};
    // Files that already have u+x, or cannot be read with stat, are left alone.
    if (stat(file.c_str(), &st) != 0 || (st.st_mode & S_IXUSR)) return;
    fs::path root;
    {
        std::lock_guard lock(g_rootMutex);
        root = g_executableRoot;
        // With an explicit empty root from setExecutableRoot(""), root stays empty and no file
        // gets the bit.
        if (!g_rootSet && !appDataFolder().empty()) root = fs::path(appDataFolder()) / "Lumora";
    }
    std::error_code ec;
    // Both sides are made canonical, so a ".." or a link in the file's path cannot place it inside
    // the root when it is really outside.
    root = root.empty() ? root : fs::weakly_canonical(root, ec);
    if (root.empty() || !pathInsideFolder(fs::weakly_canonical(file, ec).string(), root)) return;
    // Keeps every other mode bit and adds only the owner's execute bit.
    chmod(file.c_str(), (st.st_mode & 07777) | S_IXUSR);
}

// The inherited environment with the extra variables: the runner's first, then the caller's,
// each replacing an earlier value of the same name.
std::vector<std::string> buildEnvironment(const StartInfo &info, bool throughRunner) {
    std::vector<std::pair<std::string, std::string>> extra;
    if (throughRunner) extra = runnerEnvironment();
    for (const auto &[key, value] : info.environment) {
        // Example: the runner gives WINEPREFIX=/a and the caller WINEPREFIX=/b. Only WINEPREFIX=/b
        // remains, and a repeated caller key keeps its last value.
        std::erase_if(extra, [&key](const auto &e) { return e.first == key; });
        extra.emplace_back(key, value);
    }
    std::vector<std::string> env;
    for (char **e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto &[key, value] : extra)
            replaced = replaced || key == name;
        // An inherited variable named in extra is dropped here; its new value is appended after
        // the loop.
        if (!replaced) env.emplace_back(entry);
    }
    for (const auto &[key, value] : extra)
        env.push_back(key + "=" + value);
    return env;
}

// The pointers point into texts, which must outlive them unchanged; the final null ends the list
// as exec expects.
std::vector<char *> pointers(std::vector<std::string> &texts) {
    std::vector<char *> out;
    for (std::string &t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

// Splits by the Windows rules: backslashes are literal unless a quote follows. Then 2k backslashes
// give k and the quote toggles quoting, while 2k+1 give k and a literal quote. Example: a\\\"b has
// three backslashes, so it becomes a\"b. Inside quotes, "" gives one quote. A bare "" gives an
// empty argument, and trailing blanks give none.
std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            const char c = line[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\') {
                size_t k = 0;
                while (i < n && line[i] == '\\') ++k, ++i;
                if (i < n && line[i] == '"') {
                    arg.append(k / 2, '\\');
                    if (k % 2 == 1) arg += '"', ++i;
                } else {
                    arg.append(k, '\\');
                }
            } else if (c == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += c;
                ++i;
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

// Gives a signal death a Windows-style code. Unlisted signals fall back to 0xC0000000 | signal, so
// SIGKILL (9) gives 0xC0000009.
std::uint32_t exitCodeFromSignal(int signal) {
    switch (signal) {
    case SIGSEGV:
    case SIGBUS: return 0xC0000005u;   // access violation
    case SIGABRT: return 0xC0000374u;  // heap corruption, what an abort looks like there
    case SIGTRAP: return 0x80000003u;  // breakpoint
    default: return 0xC0000000u | static_cast<std::uint32_t>(signal);
    }
}

// The runner's exit status holds only the low byte of a Windows code. A status equal to one of the
// table's low bytes comes back as the full code, e.g. 5 gives 0xC0000005; any other status is kept
// as it is.
std::uint32_t exitCodeFromRunner(int status) {
    static const std::uint32_t kCodes[] = {0xC0000005u, 0xC0000374u, 0x80000003u, 0xFFFFFFFEu, 1638u, 3010u};
    for (const std::uint32_t code : kCodes)
        if (static_cast<std::uint32_t>(status) == (code & 0xFFu)) return code;
    return static_cast<std::uint32_t>(status);
}

void setExecutableRoot(const fs::path &folder) {
    std::lock_guard lock(g_rootMutex);
    g_rootSet = true;
    g_executableRoot = folder;
}

// Returns to the default root of appDataFolder()/Lumora.
void resetExecutableRoot() {
    std::lock_guard lock(g_rootMutex);
    g_rootSet = false;
    g_executableRoot.clear();
}

std::vector<std::string> windowsRunner() {
    const char *set = std::getenv("LM_WINDOWS_RUNNER");
    // The runner line is split like a Windows command line; a value of only blanks splits to
    // nothing and gives no runner.
    std::vector<std::string> runner = set && *set ? splitCommandLine(set) : std::vector<std::string>{"wine"};
    if (runner.empty()) return {};
    // A first word without a folder is looked up on PATH; when it is not found, there is no
    // runner.
    if (runner.front().find('/') == std::string::npos) {
        runner.front() = findOnPath(runner.front());
        if (runner.front().empty()) return {};
    }
    return runner;
}

std::shared_ptr<Process> Process::start(const StartInfo &info, std::string *error, StartFailure *failure) {
    if (failure) *failure = StartFailure::None;
    auto fail = [&](StartFailure kind, std::string text) {
        setError(error, std::move(text));
        if (failure) *failure = kind;
        return nullptr;
    };
    fs::path program = info.program;
    if (program.empty()) return fail(StartFailure::NotFound, "no program given");
    const bool bare = !program.has_parent_path() && program.is_relative();
    // A relative path with a folder is always taken below workingDir. A bare name is taken there
    // only when it exists, and otherwise stays bare for the PATH or runner lookup.
    if (program.is_relative() && !info.workingDir.empty()) {
        std::error_code ec;
        const fs::path inDir = info.workingDir / program;
        if (!bare || fs::exists(inDir, ec)) program = inDir;
    }

    std::vector<std::string> argv;
    bool searchPath = false, throughRunner = false;
    switch (classify(program)) {
    case Kind::Native:
        ensureExecutable(program);
        argv.push_back(program.string());
        break;
    case Kind::Missing:
        if (!bare) return fail(StartFailure::NotFound, "program not found: " + program.string());
        // A missing bare name that is not a Windows name is left to posix_spawnp's PATH search.
        if (!isWindowsName(program)) {
            searchPath = true;
            argv.push_back(program.string());
            break;
        }
        [[fallthrough]];  // a Windows program of the runner's own, such as cmd.exe
    case Kind::Windows: {
        argv = windowsRunner();
        if (argv.empty())
            return fail(StartFailure::NoRunner, "no Windows-compatibility runner to start " + program.string() +
                                                    " (install wine, or name a runner in LM_WINDOWS_RUNNER)");
        // Only a wine runner gets its prefix prepared and its 32-bit part checked.
        if (isWineRunner(argv)) {
            std::string why;
            if (!prepareRunnerPrefix(argv, &why)) return fail(StartFailure::RunnerPrefix, why);
            if (peMachine(program) == PeMachine::X86 && !runnerRuns32Bit())
                return fail(StartFailure::Runner32BitMissing,
                            program.string() + " is a 32-bit Windows program and wine's 32-bit part is missing "
                                               "(Debian: the package wine32 of the i386 architecture)");
        }
        argv.push_back(program.string());
        throughRunner = true;
        break;
    }
    }
    // The argument list comes first, then the parameters string split by the Windows rules.
    for (const std::string &a : info.arguments) argv.push_back(a);
    for (std::string &a : splitCommandLine(info.parameters)) argv.push_back(std::move(a));

    std::vector<std::string> env = buildEnvironment(info, throughRunner);
    std::vector<char *> argp = pointers(argv);
    std::vector<char *> envp = pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (!info.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, info.workingDir.c_str());
    // In quiet mode both stdout and stderr go to /dev/null.
    if (info.quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // Added after the quiet actions, so errorFd still receives standard error in quiet mode.
    if (info.errorFd >= 0) posix_spawn_file_actions_adddup2(&actions, info.errorFd, 2);
    // File actions run in order, so errorFd is already copied onto 2 before every descriptor from
    // 3 up is closed; the child inherits only 0 to 2.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The child starts with no blocked signals and default handlers, whatever this program set.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, hence strerror(rc) below.
    const int rc = searchPath ? posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data())
                              : posix_spawn(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return fail(StartFailure::Spawn, "cannot start " + program.string() + ": " + std::strerror(rc));
    // The child is not reaped before this, so its pid cannot have been reused yet.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // Without a pidfd the child cannot be tracked, so it is killed and reaped here.
    if (fd < 0) {
        const int err = errno;
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return fail(StartFailure::Spawn, std::string("cannot hold the started process: ") + std::strerror(err));
    }
    return std::shared_ptr<Process>(new Process(pid, fd, throughRunner));
}

Process::~Process() {
    bool ended;
    {
        std::lock_guard lock(m_mutex);
        ended = m_ended;
    }
    // A reaped child needs only its pidfd closed.
    if (ended) {
        close(m_pidfd);
        return;
    }
    // Nobody waits for this child any more: reap it in the background so it leaves no zombie.
    std::thread([fd = m_pidfd] {
        siginfo_t info {};
        while (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(fd), &info, WEXITED) != 0 &&
               errno == EINTR) {
        }
        close(fd);
    }).detach();
}

bool Process::reap(bool block) {
    std::lock_guard lock(m_mutex);
    // The code is recorded only on the first successful reap; later calls return at once.
    if (m_ended) return true;
    siginfo_t info {};
    int rc;
    do {
        rc = waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd), &info,
                    WEXITED | (block ? 0 : WNOHANG));
    } while (rc != 0 && errno == EINTR);
    // Errors other than ECHILD leave the child counted as running and return false.
    if (rc != 0) {
        // Reaped elsewhere (SIGCHLD ignored by someone): ended, with no code to tell.
        m_ended = errno == ECHILD;
        return m_ended;
    }
    // With WNOHANG, a zero si_pid means the child has not exited yet.
    if (info.si_pid == 0) return false;
    m_ended = true;
    if (info.si_code == CLD_EXITED)
        m_exitCode = m_throughRunner ? exitCodeFromRunner(info.si_status) : static_cast<std::uint32_t>(info.si_status);
    else
        m_exitCode = exitCodeFromSignal(info.si_status);
    return true;
}

// A negative timeoutMs waits without limit, and 0 checks once. The pidfd turns readable when the
// child exits, so the blocking reap then returns at once.
bool Process::wait(int timeoutMs) {
    if (reap(false)) return true;
    // Poll outside the lock, so a kill from another thread is never held up by this wait.
    pollfd p {m_pidfd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        int left = -1;
        if (timeoutMs >= 0) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Recomputed on each pass, so an interruption does not extend the wait. Example: with
            // 500 ms and an EINTR at 200 ms, the next poll waits 300 ms.
            left = ms.count() < 0 ? 0 : static_cast<int>(ms.count());
        }
        const int rc = poll(&p, 1, left);
        if (rc > 0) return reap(true);
        if (rc == 0) return reap(false);
        if (errno != EINTR) return reap(false);
    }
}

bool Process::running() {
    // A side effect: an ended child's exit code gets recorded.
    return !reap(false);
}

std::optional<std::uint32_t> Process::exitCode() const {
    std::lock_guard lock(m_mutex);
    return m_exitCode;
}

bool Process::signal(int sig) {
    std::lock_guard lock(m_mutex);
    // Under the lock the child cannot be reaped meanwhile; once reaped, the pidfd refers to
    // nothing and the signal fails with ESRCH instead of reaching a new owner of the pid.
    if (m_ended) return false;
    return syscall(SYS_pidfd_send_signal, m_pidfd, sig, nullptr, 0) == 0;
}

bool Process::kill() {
    return signal(SIGKILL);
}

// waitid asks only for exits, so a stopped child still counts as running.
bool Process::suspend() {
    return signal(SIGSTOP);
}

bool Process::resume() {
    return signal(SIGCONT);
}

} // namespace corekit::platform
