/*
 * Writes a text crash dump from the fatal-signal and std::terminate handlers, then lets the
 * process end with the original signal. installCrashHandler records the notice callback, primes
 * backtrace(), sets up an alternate stack, and registers onSignal and onTerminate. Both handlers
 * lead into crash(). There only the first crashing thread writes the dump to g_path, calls the
 * notice and re-raises the signal with its default action. The output helpers call write()
 * directly so that they stay async-signal-safe.
 */
#include "corekit/platform/crashdump.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corekit::platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// A fixed buffer, so the handler reads the path without allocating. setMinidumpPath cuts longer
// paths to 4095 bytes.
char g_path[4096];
CrashNotice g_notice = nullptr;
// Kernel thread id of the thread writing the dump; 0 while no crash is under way.
std::atomic<long> g_crashingThread{0};

// Async-signal-safe text output into a file descriptor.
void put(int fd, const char *s) { (void)!write(fd, s, std::strlen(s)); }

// Digits fill buf from its end backwards, and the do-while writes "0" for zero. Example: 255 in
// base 16 becomes 'f','f', written as "ff".
void putNumber(int fd, unsigned long value, int base)
{
    char buf[32];
    int i = sizeof buf;
    do {
        buf[--i] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value && i > 0);
    (void)!write(fd, buf + i, sizeof buf - i);
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// Writes the dump; false when the file cannot be created.
bool writeDump(int sig, const void *address, const char *reason)
{
    // O_TRUNC replaces any earlier dump, and mode 0600 limits it to the user.
    const int fd = open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    put(fd, "Lumora crash dump\n");
    put(fd, "reason: ");
    put(fd, reason);
    put(fd, "\nsignal: ");
    putNumber(fd, static_cast<unsigned long>(sig), 10);
    put(fd, " ");
    put(fd, signalName(sig));
    put(fd, "\naddress: 0x");
    putNumber(fd, reinterpret_cast<unsigned long>(address), 16);
    put(fd, "\npid: ");
    putNumber(fd, static_cast<unsigned long>(getpid()), 10);
    put(fd, "\nthread: ");
    putNumber(fd, static_cast<unsigned long>(syscall(SYS_gettid)), 10);
    put(fd, "\n\nbacktrace:\n");
    void *frames[64];
    const int n = backtrace(frames, 64);
    // Writes the symbols straight to fd, without allocating strings as backtrace_symbols does.
    backtrace_symbols_fd(frames, n, fd);
    put(fd, "\nmaps:\n");
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char buf[4096];
        ssize_t got;
        // The memory map is copied in 4 KiB chunks until read() returns 0 or fails.
        while ((got = read(maps, buf, sizeof buf)) > 0)
            (void)!write(fd, buf, static_cast<std::size_t>(got));
        close(maps);
    }
    close(fd);
    return true;
}

// Only the first crashing thread writes; a crash inside the notice on that same thread ends the
// process at once, other threads wait for the first one to end it.
bool enter()
{
    const long self = syscall(SYS_gettid);
    long expected = 0;
    // The first crash swaps 0 for its own thread id and goes on to write the dump. If the stored
    // id is this thread's, the crash came from inside writeDump or the notice, and false skips
    // straight to ending the process. Every other thread stays in pause() until the process dies.
    if (g_crashingThread.compare_exchange_strong(expected, self))
        return true;
    if (expected == self)
        return false;
    for (;;)
        pause();
}

void crash(int sig, const void *address, const char *reason)
{
    if (enter()) {
        const bool written = writeDump(sig, address, reason);
        if (g_notice)
            g_notice(written);
    }
    // Resetting to SIG_DFL first keeps onSignal from catching the re-raised signal, so the
    // signal's default action ends the process.
    signal(sig, SIG_DFL);
    raise(sig);
}

void onSignal(int sig, siginfo_t *info, void *)
{
    crash(sig, info ? info->si_addr : nullptr, "fatal signal");
}

void onTerminate()
{
    crash(SIGABRT, nullptr, "uncaught exception or std::terminate");
    // Reached only if raise() returns; std::abort then ends the process.
    std::abort();
}

} // namespace

void setMinidumpPath(const std::string &path)
{
    const std::size_t n = std::min(path.size(), sizeof g_path - 1);
    std::memcpy(g_path, path.data(), n);
    g_path[n] = '\0';
}

void installCrashHandler(CrashNotice notice)
{
    g_notice = notice;
    // backtrace() loads its unwinder on first use; do that now, outside any signal handler.
    void *warm[2];
    backtrace(warm, 2);

    // Static, so a second call keeps the first alternate stack instead of allocating another.
    static char *altStack = nullptr;
    if (!altStack) {
        const std::size_t size = 64 * 1024;
        altStack = static_cast<char *>(std::malloc(size));
        if (altStack) {
            stack_t ss{};
            ss.ss_sp = altStack;
            ss.ss_size = size;
            sigaltstack(&ss, nullptr);
        }
    }
    struct sigaction sa{};
    sa.sa_sigaction = onSignal;
    // SA_ONSTACK lets the handler run on the alternate stack, so a stack overflow still leaves it
    // room.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        sigaction(sig, &sa, nullptr);
    std::set_terminate(onTerminate);
}

} // namespace corekit::platform
