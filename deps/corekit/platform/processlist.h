#pragma once
// Finding and ending processes by executable name (a scan of /proc). Stateless; any thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corekit::platform {

// Information about one running process, read from /proc.
struct ProcessEntry {
    int pid = 0;
    std::string exe;                // target of /proc/<pid>/exe (may be empty)
    std::string comm;               // /proc/<pid>/comm (the kernel's 15-byte name)
    std::vector<std::string> argv;  // /proc/<pid>/cmdline
    std::string cwd;                // target of /proc/<pid>/cwd
};

// The path through which entry matches the executable file name (case-insensitive on ASCII
// letters), or empty when it does not match. Matches the base name of the executable, of argv[0]
// (split at "/" and "\": programs started through the Windows runner), or of the script argument
// of an interpreter the kernel started for a script (comm then names the script). A relative
// path is made absolute with the process's working folder; a "Z:\" path of the runner maps to "/".
std::string matchProcessPath(const ProcessEntry &entry, std::string_view name);

// Whether path lies inside folder (both absolute; "." and ".." are resolved lexically).
bool pathInsideFolder(const std::string &path, const std::filesystem::path &folder);

// Ends (SIGKILL, not waited for) every process of the same user, except this program, whose
// executable name matches name; with a folder given, only those whose matching path lies inside
// it. True when at least one process was signalled.
bool killProcessesByName(std::string_view name, const std::filesystem::path &insideFolder = {});

} // namespace corekit::platform
