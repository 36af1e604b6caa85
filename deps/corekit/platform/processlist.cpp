/*
 * Scans /proc for processes of the current user whose executable, argv[0] or script argument
 * carries a given file name, and kills them. readEntry gathers one process's exe, cwd, comm and
 * argv. matchProcessPath decides whether it matches and through which path, and pathInsideFolder
 * can limit matches to one folder. killProcessesByName runs these steps in order for each numeric
 * /proc entry, then signals through a pidfd after checking that the pid still names the same
 * executable.
 */
#include "corekit/platform/processlist.h"

#include "corekit/platform/sysfile.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corekit::platform {

namespace fs = std::filesystem;

namespace {

// Only A to Z are folded; every other byte, UTF-8 included, stays as it is.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Splits at either slash kind, so "C:\dir\app.exe" and "/dir/app.exe" both give "app.exe"; a path
// ending in a separator gives an empty name.
std::string_view baseName(std::string_view path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// lowerName must already be lower-case; an empty path never matches.
bool sameName(std::string_view path, const std::string &lowerName) {
    return !path.empty() && lowerAscii(baseName(path)) == lowerName;
}

// Makes an argument path absolute: "Z:\..." of the runner maps to "/...", a relative one is
// taken from the process's working folder; other drive letters stay as they are.
std::string absolutePath(const std::string &arg, const std::string &cwd) {
    std::string p = arg;
    const bool drive = p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/');
    for (char &c : p)
        if (c == '\\') c = '/';
    // "Z:\opt\tool.exe" gives "/opt/tool.exe", "C:\x" is returned unchanged with its backslashes,
    // and "bin/run" with cwd "/home/u" gives "/home/u/bin/run".
    if (drive) return (p[0] == 'Z' || p[0] == 'z') ? p.substr(2) : arg;
    if (!p.empty() && p[0] == '/') return p;
    return cwd.empty() ? p : cwd + "/" + p;
}

std::string readLink(const fs::path &link) {
    std::error_code ec;
    // Any error (process gone, link not readable) gives an empty string. The kernel appends "
    // (deleted)" when the file was removed; stripping it lets the name still match.
    std::string target = fs::read_symlink(link, ec).string();
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.ends_with(deleted))
        target.resize(target.size() - deleted.size());
    return target;
}

ProcessEntry readEntry(const fs::path &dir, int pid) {
    ProcessEntry e;
    e.pid = pid;
    e.exe = readLink(dir / "exe");
    e.cwd = readLink(dir / "cwd");
    e.comm = readSystemFile(dir / "comm");
    if (!e.comm.empty() && e.comm.back() == '\n') e.comm.pop_back();
    const std::string cmdline = readSystemFile(dir / "cmdline");
    // cmdline is NUL-separated with a final NUL: "a\0b\0" gives {"a","b"}, because start then
    // lands exactly on the size. Text without a final NUL still yields its last argument.
    size_t start = 0;
    while (start < cmdline.size()) {
        size_t end = cmdline.find('\0', start);
        if (end == std::string::npos) end = cmdline.size();
        e.argv.push_back(cmdline.substr(start, end - start));
        start = end + 1;
    }
    return e;
}

} // namespace

std::string matchProcessPath(const ProcessEntry &entry, std::string_view name) {
    const std::string lname = lowerAscii(name);
    if (lname.empty()) return {};
    if (sameName(entry.exe, lname)) return entry.exe;
    if (!entry.argv.empty() && sameName(entry.argv[0], lname))
        return absolutePath(entry.argv[0], entry.cwd);
    // A script: the kernel names the process after the script file (cut to 15 bytes) and puts
    // the script's path behind the interpreter (and its one optional argument).
    if (lowerAscii(entry.comm) == lname.substr(0, 15)) {
        // Only argv[1] and argv[2] are tried: the script follows the interpreter and its one
        // optional argument. For "longscriptname.sh" comm holds "longscriptname.", the first 15
        // bytes.
        for (size_t i = 1; i < entry.argv.size() && i <= 2; ++i)
            if (sameName(entry.argv[i], lname)) return absolutePath(entry.argv[i], entry.cwd);
    }
    return {};
}

// Compares whole components: with folder /a/b, the path /a/b/c is inside, while /a/bc and /a/b
// itself are not, since the path needs at least one component more.
bool pathInsideFolder(const std::string &path, const fs::path &folder) {
    const fs::path p = fs::path(path).lexically_normal();
    fs::path f = folder.lexically_normal();
    if (!f.has_filename()) f = f.parent_path();  // a folder written with a final "/"
    if (!p.is_absolute() || !f.is_absolute()) return false;
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi)
        if (pi == p.end() || *pi != *fi) return false;
    return pi != p.end();
}

bool killProcessesByName(std::string_view name, const fs::path &insideFolder) {
    const fs::path procRoot = "/proc";
    std::error_code ec;
    fs::path folder;
    if (!insideFolder.empty()) {
        // The folder is resolved once, symlinks included, to compare with the resolved match
        // paths; a folder that cannot be resolved kills nothing.
        folder = fs::weakly_canonical(fs::absolute(insideFolder, ec), ec);
        if (ec) return false;
    }
    const pid_t self = getpid();
    const uid_t uid = geteuid();
    bool any = false;
    // An error during the walk ends it quietly; processes signalled so far still count.
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry &d = *it;
        const std::string pidText = d.path().filename().string();
        if (pidText.empty() || pidText.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::stoi(pidText);
        struct stat st {};
        // /proc/<pid> is owned by the process's user, so only processes of this program's
        // effective user are touched, and never this program itself.
        if (pid == self || stat(d.path().c_str(), &st) != 0 || st.st_uid != uid) continue;
        const ProcessEntry entry = readEntry(d.path(), pid);
        const std::string match = matchProcessPath(entry, name);
        if (match.empty()) continue;
        if (!folder.empty()) {
            std::error_code cec;
            const fs::path real = fs::weakly_canonical(match, cec);
            // When resolving the match fails, the unresolved path is checked instead.
            if (!pathInsideFolder(cec ? match : real.string(), folder)) continue;
        }
        // Hold the process by a pidfd, then check it is still the one looked at: a pid reused
        // between the scan and here is never signalled.
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        // A failed pidfd_open, such as for a process that has already exited, skips the process.
        if (fd < 0) continue;
        if (readLink(d.path() / "exe") == entry.exe &&
            syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0)
            any = true;
        close(fd);
    }
    return any;
}

} // namespace corekit::platform
