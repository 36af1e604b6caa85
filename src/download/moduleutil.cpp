#include "download/moduleutil.h"

#include "corekit/fileutil.h"
#include "corekit/platform/codesign.h"
#include "corekit/platform/knownfolders.h"
#include "corekit/platform/process.h"
#include "corekit/platform/runnerprefix.h"
#include "corekit/platform/wineregistry.h"
#include "db/dbutil.h"
#include "download/downloadtypes.h"
#include "emulator/emulatorutil.h"
#include "portal/httptransport.h"
#include "utils/apppaths.h"

#include <QString>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <spdlog/spdlog.h>

namespace fs = std::filesystem;
namespace platform = corekit::platform;

std::vector<dadezo::ModuleInfo> moduleList;

namespace {

// The uninstall list in the runner prefix's system.reg (HKEY_LOCAL_MACHINE): the 64-bit view, and
// the 32-bit view that a 64-bit prefix keeps under Wow6432Node.
const char *const kUninstallKey64 = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char *const kUninstallKey32 = "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Install-check patterns come from the portal. The regular-expression compiler recurses once per
// nesting level, so a long pattern can overflow the stack however its errors are caught: longer
// ones are refused. The portal's checks are a name and a version, far below this.
constexpr size_t kMaxInstallPatternLength = 256;
// The compiler reads the numbers of back-references and counted repeats into a plain int: a long
// one overflows it (undefined behaviour) or wraps silently ("a{4294967297}" becomes "a{1}"). No
// display-name check needs a number of more than 9 digits.
constexpr size_t kMaxPatternNumberDigits = 9;

// Why a pattern from the portal is refused before it is compiled; empty when it may be compiled.
std::string refusedPattern(const std::string &pattern)
{
    if (pattern.size() > kMaxInstallPatternLength)
        return "longer than " + std::to_string(kMaxInstallPatternLength) + " characters";
    size_t digits = 0;
    for (char c : pattern) {
        digits = c >= '0' && c <= '9' ? digits + 1 : 0;
        if (digits > kMaxPatternNumberDigits)
            return "a number of more than " + std::to_string(kMaxPatternNumberDigits) + " digits";
    }
    return {};
}

// One lock for the installed set and its file, so a worker marking a component installed and
// another thread checking or saving never see them half changed.
std::mutex g_installedMutex;
std::unordered_set<int64_t> g_installed;

std::atomic<int> g_finishTimeoutMs{900000};

// Longer than the runner server's 30 s between writes while other programs keep it running.
constexpr int kRegistrySettleMs = 40000;

// Components whose installer was refused this run, with why and the download that brought it
// (address and installer name): the same record would bring the same refused installer again.
struct Refusal {
    std::string url;
    std::optional<std::string> exeName;
    InstallerProblem why;
};
std::mutex g_refusedMutex;
std::map<int64_t, Refusal> g_refused;

// A registry file too large to read counts as holding no component: said once per size of it,
// not at every check.
void logRefusedRegistry(const std::string &why)
{
    static std::mutex mutex;
    static std::string said;
    std::lock_guard lock(mutex);
    if (why == said)
        return;
    said = why;
    SPDLOG_WARN("runner registry not read, its components count as not installed: {}", why);
}

// A folder of its own for one installer run, inside "tmp", private to the user; removed with
// what it holds when this goes.
class InstallerFolder {
public:
    InstallerFolder()
    {
        std::string pattern = tmpFolderPath + "/.install-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
        else
            error_ = std::strerror(errno);
    }
    ~InstallerFolder()
    {
        if (!path_.empty() && !corekit::removePath(path_))
            SPDLOG_WARN("cannot remove installer folder {}", path_);
    }
    InstallerFolder(const InstallerFolder &) = delete;
    InstallerFolder &operator=(const InstallerFolder &) = delete;
    const std::string &path() const { return path_; }
    // Why the folder could not be made.
    const std::string &error() const { return error_; }

private:
    std::string path_, error_;
};

std::string trim(const std::string &s)
{
    const char *ws = " \t\n\v\f\r";
    const auto b = s.find_first_not_of(ws);
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// A whole text as a decimal id; false for anything else (an empty text included).
bool parseId(const std::string &text, int64_t &out)
{
    const char *end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && p == end;
}

void saveLocked()
{
    std::ofstream out(ModuleUtil::installedModulesPath(), std::ios::trunc);
    for (auto id : g_installed)
        out << id << "\n";
    out.flush();
    if (!out)
        SPDLOG_WARN("save installed_modules fail");
}

// A 64-bit machine runs 32-bit programs beside 64-bit ones: their DLLs sit in SysWOW64.
bool is64BitMachine()
{
    const QString arch = QSysInfo::currentCpuArchitecture();
    return arch == QLatin1String("x86_64") || arch == QLatin1String("ia64");
}

// A DLL below the Windows folder, whatever the letter case of its folders on disk, that is the
// vendor's: the runner puts its own builtin stand-ins of many runtime DLLs into a new prefix,
// and those do not make the component installed.
bool windowsDllInstalled(const std::string &relative)
{
    const std::string root = ModuleUtil::windowsFolder();
    if (root.empty())
        return false;
    const fs::path p = corekit::resolveCaseInsensitive(root, relative);
    return !p.empty() && corekit::pathExists(p) && !platform::isRunnerBuiltinDll(p);
}

// The two lists of display-name patterns of the Visual C++ 2015-2022 runtimes.
const char *const kVcX64[] = {
    R"(Microsoft Visual C\+\+ 2015.*Redistributable \(x64\).*)",
    R"(Microsoft Visual C\+\+ 2017.*Redistributable \(x64\).*)",
    R"(Microsoft Visual C\+\+ 2019.*Redistributable \(x64\).*)",
    R"(Microsoft Visual C\+\+ 2022.*Redistributable \(x64\).*)",
    R"(Microsoft Visual C\+\+ 2015-2022 Redistributable \(x64\).*)",
};
const char *const kVcX86[] = {
    R"(Microsoft Visual C\+\+ 2015.*Redistributable \(x86\).*)",
    R"(Microsoft Visual C\+\+ 2017.*Redistributable \(x86\).*)",
    R"(Microsoft Visual C\+\+ 2019.*Redistributable \(x86\).*)",
    R"(Microsoft Visual C\+\+ 2022.*Redistributable \(x86\).*)",
    R"(Microsoft Visual C\+\+ 2015-2022 Redistributable \(x86\).*)",
};

bool contains(const std::string &s, const char *part) { return s.find(part) != std::string::npos; }

// Exit codes of an installer that mean installed: success, "already installed" (1638) and
// "reboot required" (3010). The process layer gives them whole for a Windows installer under the
// compatibility runner; an installer that is a script can only end with their low byte, 102 and 194.
bool installedExitCode(uint32_t code)
{
    return code == 0 || code == 1638 || code == 3010 || code == (1638 & 0xff) || code == (3010 & 0xff);
}

} // namespace

std::string ModuleUtil::installedModulesPath() { return dataFolderPath + "/installed_modules.txt"; }

void ModuleUtil::loadInstalled()
{
    {
        std::lock_guard lock(g_refusedMutex);
        g_refused.clear();
    }
    std::lock_guard lock(g_installedMutex);
    g_installed.clear();
    std::ifstream in(installedModulesPath());
    for (std::string line; std::getline(in, line);) {
        int64_t id = 0;
        if (parseId(trim(line), id))
            g_installed.insert(id);
    }
}

void ModuleUtil::saveAcknowledged()
{
    std::lock_guard lock(g_installedMutex);
    saveLocked();
}

void ModuleUtil::markInstalled(int64_t id)
{
    if (id <= 0)
        return;
    {
        std::lock_guard lock(g_refusedMutex);
        g_refused.erase(id);
    }
    std::lock_guard lock(g_installedMutex);
    if (!g_installed.insert(id).second)
        return;
    saveLocked();
    SPDLOG_INFO("mark module {} installed locally", id);
}

bool ModuleUtil::isMarkedInstalled(int64_t id)
{
    std::lock_guard lock(g_installedMutex);
    return g_installed.count(id) > 0;
}

const dadezo::ModuleInfo *ModuleUtil::findModule(int64_t id)
{
    for (const auto &m : moduleList)
        if (m.id == id)
            return &m;
    return nullptr;
}

bool ModuleUtil::isModuleInstalled(const dadezo::ModuleInfo &module)
{
    if (isMarkedInstalled(module.id))
        return true;
    if (module.reg_name && !module.reg_name->empty() && matchInstallCheck(*module.reg_name))
        return true;
    return isVcRuntimeName(module.name) && isVcRuntimeInstalled(module.name);
}

bool ModuleUtil::matchInstallCheck(const std::string &pattern)
{
    if (pattern.empty())
        return false;
    if (pattern == "DirectX9c x86")
        return isDirectX9Installed();
    if (const std::string why = refusedPattern(pattern); !why.empty()) {
        SPDLOG_WARN("isInstall regex fail. pattern={} err={}", lmportal::bodyForLog(pattern), why);
        return false;
    }
    try {
        return isInstallAnyView(pattern);
    } catch (const std::regex_error &e) {
        SPDLOG_WARN("isInstall regex fail. pattern={} err={}", pattern, e.what());
    } catch (...) {
        SPDLOG_WARN("isInstall regex fail. pattern={}", pattern);
    }
    return false;
}

bool ModuleUtil::isDirectX9Installed()
{
    for (int n = 24; n <= 43; ++n)
        if (!windowsDllInstalled("SysWOW64/d3dx9_" + std::to_string(n) + ".dll"))
            return false;
    return true;
}

bool ModuleUtil::isVcRuntimeName(const std::string &name)
{
    for (const char *part : {"VS2015", "VS2017", "VS2019", "VS2022", "Visual C++"})
        if (contains(name, part))
            return true;
    return false;
}

bool ModuleUtil::hasVcRuntimeDlls(const std::string &folder)
{
    return windowsDllInstalled(folder + "/vcruntime140.dll") && windowsDllInstalled(folder + "/msvcp140.dll");
}

bool ModuleUtil::isVcRuntimeInstalled(const std::string &name)
{
    const bool x86 = contains(name, "x86") || contains(name, "X86") || contains(name, "32");
    const bool test64 = !x86 || contains(name, "x64") || contains(name, "X64");
    if (test64 && hasVcRuntimeDlls("System32"))
        return true;
    if (x86 && hasVcRuntimeDlls(is64BitMachine() ? "SysWOW64" : "System32"))
        return true;
    for (const char *pattern : x86 ? kVcX86 : kVcX64) {
        try {
            if (isInstall(pattern, false) || (is64BitMachine() && isInstall(pattern, true)))
                return true;
        } catch (...) {
            // a pattern that cannot be tested is skipped
        }
    }
    return false;
}

bool ModuleUtil::isInstall(const std::string &pattern, bool view64)
{
    if (!refusedPattern(pattern).empty())
        throw std::regex_error(std::regex_constants::error_complexity);
    // Matched in polynomial time (libstdc++'s breadth-first matcher): a pattern such as "(.*)*x"
    // would otherwise take exponential time on an ordinary display name. Back-references, which
    // that matcher cannot follow, are refused as too complex.
    const std::regex re(pattern, std::regex::ECMAScript | std::regex_constants::__polynomial);
    std::string refused;
    const auto entries = platform::readWineRegistrySubKeys(platform::runnerMachineRegistryFile(),
                                                           view64 ? kUninstallKey64 : kUninstallKey32, &refused);
    if (!entries) {
        if (refused.empty())
            std::cerr << "Failed to open registry key." << std::endl;
        else
            logRefusedRegistry(refused);
        return false;
    }
    for (const auto &entry : *entries) {
        const std::string *name = entry.value("DisplayName");
        if (name && std::regex_match(*name, re))
            return true;
    }
    return false;
}

bool ModuleUtil::isInstallAnyView(const std::string &pattern)
{
    return isInstall(pattern, false) || (is64BitMachine() && isInstall(pattern, true));
}

bool ModuleUtil::getMissingModules(int64_t emuType, std::vector<dadezo::ModuleInfo> &out)
{
    db::Emulator emulator;
    if (!DbUtil::getEmulatorByEmuType(emuType, emulator))
        return false;
    for (const auto &entry : emulator.dependencies) {
        if (entry.empty())
            continue; // nothing is asked for
        const dadezo::ModuleInfo *last = nullptr;
        bool satisfied = false;
        size_t start = 0;
        for (;;) {
            const size_t bar = entry.find('|', start);
            const std::string part = entry.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            int64_t id = 0;
            // An alternative that is not a decimal id names no known component.
            last = parseId(part, id) ? findModule(id) : nullptr;
            if (last && isModuleInstalled(*last)) {
                satisfied = true;
                break;
            }
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        // With no record for the last alternative nothing could be installed: the entry counts as met.
        if (!satisfied && last)
            out.push_back(*last);
    }
    return !out.empty();
}

bool ModuleUtil::hasMissingModules(int64_t emuType)
{
    std::vector<dadezo::ModuleInfo> missing;
    return getMissingModules(emuType, missing);
}

bool ModuleUtil::installModule(const dadezo::ModuleInfo &module, InstallerProblem *problem)
{
    if (problem)
        *problem = {};
    const std::string exeName = module.exe_name.value_or("UNKNOWN");
    const std::string path = tmpFolderPath + "/" + exeName;
    auto recheck = [&module] {
        if (!isModuleInstalled(module))
            return false;
        markInstalled(module.id);
        return true;
    };
    // The name comes from the portal: it must name a file inside "tmp" and nothing else.
    if (!module.exe_name || !isPlainName(exeName)) {
        SPDLOG_WARN("module installer name refused: {}", exeName);
        if (recheck())
            return true;
        if (problem) {
            // an absent name is a missing installer
            problem->untrusted = module.exe_name.has_value();
            problem->notStarted = !module.exe_name.has_value();
        }
        return false;
    }
    const auto notStarted = [&] {
        if (recheck())
            return true;
        if (problem)
            problem->notStarted = true;
        return false;
    };
    if (!corekit::pathExists(path)) {
        SPDLOG_WARN("module installer missing: {}", path);
        return notStarted();
    }
    // A Windows program loads DLLs from its own folder first, and "tmp" holds other downloads
    // (failed ones too): the installer moves into a folder that holds nothing else, is checked
    // there and runs there.
    const InstallerFolder folder;
    const std::string installer = folder.path() + "/" + exeName;
    if (folder.path().empty()) {
        SPDLOG_WARN("module installer {} not run: no folder of its own in {} ({})", path, tmpFolderPath,
                    folder.error());
        return notStarted();
    }
    if (!corekit::renamePath(path, installer)) {
        SPDLOG_WARN("module installer {} not run: it cannot move into {}", path, folder.path());
        return notStarted();
    }
    std::string error;
    if (!platform::verifyCodeSignature(installer, &error)) {
        SPDLOG_WARN("module installer {} not run: {}", path, error);
        if (problem)
            problem->untrusted = true;
        return false;
    }
    platform::StartInfo info;
    info.program = installer;
    info.arguments = module.params.value_or(std::vector<std::string>{});
    info.workingDir = folder.path();
    platform::StartFailure failure = platform::StartFailure::None;
    auto process = platform::Process::start(info, &error, &failure);
    if (!process) {
        SPDLOG_WARN("start {} fail. err={}", path, error);
        if (recheck())
            return true;
        // No runner, no prefix, no 32-bit part: the user has to mend that, not fetch it again.
        if (problem && !EmulatorUtil::runnerProblemText(failure).isEmpty())
            problem->runner = failure;
        else if (problem)
            problem->notStarted = true;
        return false;
    }
    // An installer under the runner writes its uninstall entry into the runner's registry, which
    // reaches the prefix's file only when the runner's server writes it.
    const auto settle = [&process] {
        if (process->throughRunner())
            platform::settleRunnerRegistry(kRegistrySettleMs);
    };
    if (!process->wait(g_finishTimeoutMs)) {
        SPDLOG_WARN("module installer timeout: {}", path);
        process->kill();
        process->wait(5000);
        settle();
        return recheck();
    }
    settle();
    const uint32_t code = process->exitCode().value_or(1);
    SPDLOG_INFO("module installer {} exit code {}", module.name, code);
    if (installedExitCode(code)) {
        markInstalled(module.id);
        if (code == 1638 || code == (1638 & 0xff))
            SPDLOG_INFO("install module {} ok (already installed, exit 1638)", module.name);
        else if (code == 3010 || code == (3010 & 0xff))
            SPDLOG_INFO("install module {} ok (reboot required)", module.name);
        else
            SPDLOG_INFO("install module {} success", module.name);
        return true;
    }
    if (recheck()) {
        SPDLOG_INFO("install module {} success", module.name);
        return true;
    }
    SPDLOG_WARN("install module {} fail, exit={}", module.name, code);
    return false;
}

void ModuleUtil::noteRefused(const dadezo::ModuleInfo &module, const InstallerProblem &why)
{
    if (!why.refused())
        return;
    std::lock_guard lock(g_refusedMutex);
    g_refused[module.id] = {module.url, module.exe_name, why};
}

bool ModuleUtil::wasRefused(const dadezo::ModuleInfo &module, InstallerProblem *why)
{
    std::lock_guard lock(g_refusedMutex);
    const auto it = g_refused.find(module.id);
    if (it == g_refused.end() || it->second.url != module.url || it->second.exeName != module.exe_name)
        return false;
    // The user was told to install the runner or its 32-bit part: once there, it is worth a try.
    const platform::StartFailure runner = it->second.why.runner;
    if ((runner == platform::StartFailure::NoRunner && !platform::windowsRunner().empty()) ||
        (runner == platform::StartFailure::Runner32BitMissing && platform::runnerRuns32Bit())) {
        SPDLOG_INFO("runner of module {} now there, its installer may run", module.name);
        g_refused.erase(it);
        return false;
    }
    if (why)
        *why = it->second.why;
    return true;
}

std::string ModuleUtil::missingText(const dadezo::ModuleInfo &module, const InstallerProblem &why)
{
    const QString name = QString::fromStdString(module.name);
    if (why.untrusted)
        return QString::fromStdString(downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "缺少组件 %1（安装程序未通过签名校验）")))
            .arg(name)
            .toStdString();
    if (why.runner != platform::StartFailure::None)
        //: %1 a component, %2 why the Windows-compatibility runner cannot start its installer
        return QString::fromStdString(downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "缺少组件 %1（%2）")))
            .arg(name, EmulatorUtil::runnerProblemClause(why.runner))
            .toStdString();
    if (why.notStarted)
        return QString::fromStdString(downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "缺少组件 %1（安装程序未能启动）")))
            .arg(name)
            .toStdString();
    return QString::fromStdString(downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "缺少组件 %1（安装程序运行失败）")))
        .arg(name)
        .toStdString();
}

std::string ModuleUtil::failedText(const InstallerProblem &why)
{
    if (why.untrusted)
        return downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "安装组件失败（安装程序未通过签名校验）"));
    if (why.runner != platform::StartFailure::None)
        //: %1 why the Windows-compatibility runner cannot start the installer
        return QString::fromStdString(downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "安装组件失败（%1）")))
            .arg(EmulatorUtil::runnerProblemClause(why.runner))
            .toStdString();
    if (why.notStarted)
        return downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "安装组件失败（安装程序未能启动）"));
    return downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "安装组件失败2"));
}

std::string ModuleUtil::windowsFolder()
{
    return platform::windowsFolder();
}

void ModuleUtil::setInstallerTimeout(int finishMs) { g_finishTimeoutMs = finishMs; }
