#include "corekit/platform/runnerprefix.h"
#include "corekit/platform/knownfolders.h"
#include "corekit/platform/outputtail.h"
#include "corekit/platform/process.h"
#include "corekit/platform/wineregistry.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <langinfo.h>
#include <locale.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace corekit::platform {

namespace fs = std::filesystem;

namespace {

std::mutex g_settingMutex;
std::string g_prefix; // set by setRunnerPrefix
RunnerPrefixNotice g_notice;
std::map<std::string, std::string> g_failures; // prefix -> why its last preparation failed

std::mutex g_prepareMutex;        // one preparation at a time
std::set<std::string> g_prepared; // prefixes prepared in this run

// Debian's 32-bit loader of wine (package wine32); its /usr/bin/wine runs it when present.
const char *const kDebianWine32Loader = "/usr/lib/wine/wine";

// Generous: making a prefix took 15 to 26 s here; a slow disk may take minutes.
constexpr int kPrepareTimeoutMs = 300000;

std::string join(const std::string &folder, const char *name)
{
    if (folder.empty())
        return {};
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

std::string envOrEmpty(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

bool isUtf8Locale(const std::string &name)
{
    locale_t loc = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (!loc)
        return false;
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, loc), "UTF-8") == 0;
    freelocale(loc);
    return utf8;
}

// The program's settings in the prefix, each put there by one "reg add": the file that holds it,
// its key (below the file's root, as readWineRegistryValue names it), its value and what it reads
// as when set.
struct PrefixSetting {
    bool user; // user.reg (HKEY_CURRENT_USER), else system.reg (HKEY_LOCAL_MACHINE)
    const char *key;
    const char *name;
    const char *type;
    const char *data;
    const char *asRead;
};

// A crash ends the program at once with its exception code. Without a debugger for crashes, wine
// ends it itself; its own debugger (winedbg --auto), which only printed a backtrace, sometimes
// failed to let go of the program it had looked at, which then ended with 0 as if nothing had
// happened. The debugger is set per registry view: the 32-bit one (Wow6432Node) serves 32-bit
// programs (nullDC is one), where wine's set-up writes its debugger too when it has its 32-bit
// part, and where a missing value means wine's debugger all the same. The crash dialog stays off
// too, for a prefix where a debugger is set again.
constexpr PrefixSetting kPrefixSettings[] = {
    {true, "Software\\Wine\\WineDbg", "ShowCrashDialog", "REG_DWORD", "0", "dword:00000000"},
    {false, "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug", "Debugger", "REG_SZ", "", ""},
    {false, "Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug", "Debugger", "REG_SZ", "",
     ""},
};

// Read whatever the file's size: a registry file past the component checks' read limit must not
// make every start prepare the prefix again.
bool settingHeld(const PrefixSetting &setting)
{
    const auto value = readWineRegistryValue(
        setting.user ? runnerUserRegistryFile() : runnerMachineRegistryFile(), setting.key, setting.name);
    return value == setting.asRead;
}

// The "reg add" arguments that put the setting into the prefix.
std::vector<std::string> settingCommand(const PrefixSetting &setting)
{
    const std::string key = std::string(setting.user ? "HKCU\\" : "HKLM\\") + setting.key;
    return {"reg", "add", key, "/v", setting.name, "/t", setting.type, "/d", setting.data, "/f"};
}

void tellNotice(bool preparing, const std::string &failure)
{
    RunnerPrefixNotice notice;
    {
        std::lock_guard lock(g_settingMutex);
        notice = g_notice;
    }
    if (notice)
        notice(preparing, failure);
}

// Wine's own lines in its error output begin with this ("wine: cannot use directory ..."); its
// server's and services' lines do not.
constexpr const char *kWineLineMark = "wine: ";

// Runs the runner command with more arguments, quietly and without a display (wine then shows
// no box of its own), and waits; the exit code, or -1 with a reason when it could not run or did
// not end in time. said gets the last lines it wrote to its error output before it ended, and
// among them its last line of wine's own (its reason).
int runRunner(const std::vector<std::string> &command, int timeoutMs, std::string *error,
              std::vector<std::string> &said)
{
    StartInfo info;
    info.program = command.front();
    info.arguments.assign(command.begin() + 1, command.end());
    info.environment = runnerEnvironment();
    info.environment.insert(info.environment.end(), {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    info.quiet = true;
    ErrorOutput output(kWineLineMark);
    info.errorFd = output.writeFd();
    auto process = Process::start(info, error);
    output.started(process ? process->pid() : -1);
    if (!process)
        return -1;
    const bool ended = process->wait(timeoutMs);
    if (!ended) {
        process->kill();
        process->wait(5000);
    }
    said = output.finish();
    if (!ended) {
        if (error)
            *error = "no end after " + std::to_string(timeoutMs / 1000) + " s";
        return -1;
    }
    return static_cast<int>(process->exitCode().value_or(1));
}

void setFailure(const std::string &prefix, const std::string &reason)
{
    std::lock_guard lock(g_settingMutex);
    if (reason.empty())
        g_failures.erase(prefix);
    else
        g_failures[prefix] = reason;
}

// Waits until the runner's server for the prefix has ended, at most timeoutMs, or (when
// registryWritten) until it has written system.reg; returns at once when none runs.
void waitForServer(const std::vector<std::string> &runner, int timeoutMs, bool registryWritten);

long long modificationTimeNs(const std::string &file)
{
    struct stat st {};
    if (stat(file.c_str(), &st) != 0)
        return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

} // namespace

void setRunnerPrefix(const std::string &folder)
{
    std::lock_guard lock(g_settingMutex);
    g_prefix = folder;
}

std::string runnerPrefix()
{
    {
        std::lock_guard lock(g_settingMutex);
        if (!g_prefix.empty())
            return g_prefix;
    }
    const std::string env = envOrEmpty("WINEPREFIX");
    if (!env.empty() && env[0] == '/')
        return env;
    const std::string data = appDataFolder();
    return data.empty() ? std::string() : join(data, "Lumora/wine");
}

std::string runnerMachineRegistryFile()
{
    return join(runnerPrefix(), "system.reg");
}

std::string runnerUserRegistryFile()
{
    return join(runnerPrefix(), "user.reg");
}

bool isWineRunner(const std::vector<std::string> &runner)
{
    return !runner.empty() && fs::path(runner.front()).filename().string().rfind("wine", 0) == 0;
}

std::string findOnPath(const std::string &name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const std::string path = envOrEmpty("PATH");
    std::string_view rest = path;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty() || dir[0] != '/')
            continue; // a relative folder would depend on the working folder
        const std::string candidate = join(dir, name.c_str());
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::vector<std::pair<std::string, std::string>> runnerEnvironment()
{
    std::vector<std::pair<std::string, std::string>> env;
    env.emplace_back("WINEPREFIX", runnerPrefix());
    const std::string all = envOrEmpty("LC_ALL");
    std::string ctype = all;
    if (ctype.empty())
        ctype = envOrEmpty("LC_CTYPE");
    if (ctype.empty())
        ctype = envOrEmpty("LANG");
    if (ctype.empty() || !isUtf8Locale(ctype))
        env.emplace_back(all.empty() ? "LC_CTYPE" : "LC_ALL", "C.UTF-8");
    const std::string overrides = envOrEmpty("WINEDLLOVERRIDES");
    env.emplace_back("WINEDLLOVERRIDES",
                     "winemenubuilder.exe=d" + (overrides.empty() ? "" : ";" + overrides));
    return env;
}

bool runnerPrefixMade()
{
    const std::string file = runnerMachineRegistryFile();
    std::error_code ec;
    return !file.empty() && fs::is_regular_file(file, ec);
}

bool runnerPrefixReady()
{
    if (!runnerPrefixMade())
        return false;
    for (const PrefixSetting &setting : kPrefixSettings)
        if (!settingHeld(setting))
            return false;
    return true;
}

void setRunnerPrefixNotice(RunnerPrefixNotice notice)
{
    std::lock_guard lock(g_settingMutex);
    g_notice = std::move(notice);
}

void forgetPreparedRunnerPrefixes()
{
    {
        std::lock_guard lock(g_prepareMutex);
        g_prepared.clear();
    }
    std::lock_guard lock(g_settingMutex);
    g_failures.clear();
}

std::string runnerPrefixFailure()
{
    const std::string prefix = runnerPrefix();
    std::lock_guard lock(g_settingMutex);
    const auto it = g_failures.find(prefix);
    return it == g_failures.end() ? std::string() : it->second;
}

bool prepareRunnerPrefix(const std::vector<std::string> &runner, std::string *error)
{
    std::lock_guard lock(g_prepareMutex);
    const std::string prefix = runnerPrefix();
    if (prefix.empty()) {
        if (error)
            *error = "no folder for the runner's prefix (HOME is not set)";
        setFailure(prefix, "HOME is not set");
        return false;
    }
    if (g_prepared.count(prefix))
        return true;
    if (runnerPrefixReady()) {
        g_prepared.insert(prefix);
        return true;
    }
    std::error_code ec;
    fs::create_directories(fs::path(prefix).parent_path(), ec);
    tellNotice(true, {});
    // The first run also makes a missing prefix (the runner does that before it starts anything);
    // the next ones find its server still running and take a moment.
    std::string why;
    std::vector<std::string> said;
    int code = 0;
    for (const PrefixSetting &setting : kPrefixSettings) {
        std::vector<std::string> command = runner;
        const std::vector<std::string> add = settingCommand(setting);
        command.insert(command.end(), add.begin(), add.end());
        if ((code = runRunner(command, kPrepareTimeoutMs, &why, said)) != 0)
            break;
    }
    if (code != 0) {
        // Wine's reason is its last line of its own ("wine: cannot use directory ... : Not a
        // directory"), else its last line; the lines kept go to the log with it.
        const std::string cause = code < 0 ? why : "exit code " + std::to_string(code);
        std::string text = "the runner could not prepare its prefix " + prefix + " (" + cause + ")";
        for (size_t i = 0; i < said.size(); ++i)
            text += (i ? " | " : ": ") + said[i];
        const auto own = std::find_if(said.rbegin(), said.rend(), [](const std::string &line) {
            return line.starts_with(kWineLineMark);
        });
        setFailure(prefix, own != said.rend() ? *own : said.empty() ? cause : said.back());
        if (error)
            *error = text;
        tellNotice(false, text);
        return false;
    }
    // The server that made the prefix has no display: the program to start must get a new one.
    waitForServer(runner, 30000, false);
    setFailure(prefix, {});
    tellNotice(false, {});
    g_prepared.insert(prefix);
    return true;
}

PeMachine peMachine(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char dos[64] = {};
    if (!in.read(reinterpret_cast<char *>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return PeMachine::NotPe;
    const std::uint32_t offset =
        dos[0x3C] | dos[0x3D] << 8 | dos[0x3E] << 16 | static_cast<std::uint32_t>(dos[0x3F]) << 24;
    unsigned char head[6] = {};
    if (offset > (1u << 20) || !in.seekg(offset) || !in.read(reinterpret_cast<char *>(head), sizeof head) ||
        std::memcmp(head, "PE\0\0", 4) != 0)
        return PeMachine::NotPe;
    switch (head[4] | head[5] << 8) {
    case 0x014C:
        return PeMachine::X86;
    case 0x8664:
        return PeMachine::X64;
    default:
        return PeMachine::Other;
    }
}

bool runnerRuns32Bit()
{
    std::error_code ec;
    const std::string ntdll = join(runnerPrefix(), "drive_c/windows/syswow64/ntdll.dll");
    return (!ntdll.empty() && fs::is_regular_file(ntdll, ec)) || access(kDebianWine32Loader, X_OK) == 0;
}

bool isRunnerBuiltinDll(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    char head[0x60] = {};
    if (!in.read(head, sizeof head))
        return false;
    const std::string_view mark(head + 0x40, 0x20);
    return mark.rfind("Wine builtin DLL", 0) == 0 || mark.rfind("Wine placeholder DLL", 0) == 0;
}

namespace {

void waitForServer(const std::vector<std::string> &runner, int timeoutMs, bool registryWritten)
{
    // The server comes with the runner: beside it, else on PATH.
    std::string server = (fs::path(runner.front()).parent_path() / "wineserver").string();
    if (access(server.c_str(), X_OK) != 0)
        server = findOnPath("wineserver");
    if (server.empty())
        return;
    const std::string registry = runnerMachineRegistryFile();
    const long long before = modificationTimeNs(registry);
    // "wineserver -w" ends when the running server ends (at once when none runs); the server
    // writes its registry files on the way out.
    StartInfo info;
    info.program = server;
    info.arguments = {"-w"};
    info.environment = runnerEnvironment();
    info.quiet = true;
    auto waiter = Process::start(info);
    if (!waiter)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!waiter->wait(200)) {
        // Another program keeps the server running: its periodic write will do.
        if ((registryWritten && modificationTimeNs(registry) != before) ||
            std::chrono::steady_clock::now() >= deadline) {
            waiter->kill();
            waiter->wait(2000);
            return;
        }
    }
}

} // namespace

void settleRunnerRegistry(int timeoutMs)
{
    const std::vector<std::string> runner = windowsRunner();
    if (isWineRunner(runner))
        waitForServer(runner, timeoutMs, true);
}

} // namespace corekit::platform
