#pragma once

// Runtime components (DirectX 9 files, Visual C++ runtimes and similar redistributables) that
// emulators and PC games need: the program-wide component list, the set of components seen
// installed with its file "installed_modules.txt", the install checks, and the run of a
// downloaded installer.
//
// Threads: every function may be called from any thread. moduleList is filled once by the
// start-up task and only read afterwards; installedModuleIds and its file are guarded by one
// mutex. installModule blocks its caller (a download worker) for up to 60 + 900 seconds.

#include "corekit/platform/process.h"
#include "portal/records.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// Why an installer left its component missing. By default it ran and failed.
struct InstallerProblem {
    // Not run: its name or its signature cannot be trusted.
    bool untrusted = false;
    // Not run: the Windows-compatibility runner cannot start it (NoRunner, RunnerPrefix or
    // Runner32BitMissing, the kinds EmulatorUtil::runnerProblemText names); None otherwise.
    corekit::platform::StartFailure runner = corekit::platform::StartFailure::None;
    // Never started, for a reason of this machine: the installer was not there, no folder of its
    // own could be made for it or it could not be moved there, or the system refused to start it.
    // The next download tries again.
    bool notStarted = false;
    // Not run for a reason that the same download would meet again.
    bool refused() const { return untrusted || runner != corekit::platform::StartFailure::None; }
};

class ModuleUtil {
public:
    // "{data folder}/installed_modules.txt".
    static std::string installedModulesPath();
    // Replaces the set by the file's ids (one decimal id per line; other lines are skipped), and
    // forgets the installers refused so far (a new run's start).
    static void loadInstalled();
    // Writes the set to the file, one id per line.
    static void saveAcknowledged();
    // Adds an id (ids of 0 or below are ignored); the file is written only when the id is new.
    static void markInstalled(int64_t id);
    static bool isMarkedInstalled(int64_t id);

    // The record with that id in moduleList, or null. Records stay valid for the run.
    static const dadezo::ModuleInfo *findModule(int64_t id);
    static bool isModuleInstalled(const dadezo::ModuleInfo &module);
    // "DirectX9c x86" checks the DirectX 9 files; any other text is a regular expression over
    // the display names of the uninstall entries. A pattern longer than 256 characters or holding
    // a number of more than 9 digits, or one that does not compile, is logged and answers false.
    static bool matchInstallCheck(const std::string &pattern);
    // The DLL checks below count a DLL of the Windows folder only when it is the vendor's: the
    // runner's own builtin stand-ins, which it puts into every new prefix, do not count.
    static bool isDirectX9Installed();
    static bool isVcRuntimeName(const std::string &name);
    static bool isVcRuntimeInstalled(const std::string &name);
    static bool hasVcRuntimeDlls(const std::string &folder);
    // Whether a display name under the uninstall key of that registry view of the runner's prefix
    // (corekit/platform/runnerprefix.h: its system.reg; the 32-bit view under Wow6432Node)
    // matches the pattern as a whole (ECMAScript without back-references, case-sensitive,
    // matched in polynomial time). False when the prefix has no registry yet. Throws
    // std::regex_error for a bad or over-long pattern, or one with a number of more than 9 digits.
    static bool isInstall(const std::string &pattern, bool view64);
    static bool isInstallAnyView(const std::string &pattern);

    // Components the first emulator of the platform still lacks: for each dependency entry
    // (alternative ids joined by "|"), none installed and the last alternative known gives that
    // record. An alternative that is not a decimal id counts as unknown; an empty entry is met.
    static bool hasMissingModules(int64_t emuType);
    static bool getMissingModules(int64_t emuType, std::vector<dadezo::ModuleInfo> &out);

    // Runs the downloaded installer ("{tmp}/{exe_name}") after checking its code signature; true
    // when the component is installed afterwards. The installer first moves into a new private
    // folder of its own inside "tmp" (nothing else is there for it to load), is checked there,
    // runs there as its working folder, and the folder goes afterwards. problem (when given) tells
    // why it is still missing on false: the installer was not run because its name or its
    // signature cannot be trusted, or because the runner cannot start it, or it never started
    // (missing, no folder of its own, refused by the system), or it ran and failed.
    static bool installModule(const dadezo::ModuleInfo &module, InstallerProblem *problem = nullptr);
    // Remembers for the run that the component's installer was refused (why.refused()), with why
    // and the download that brought it (address and installer name); a later installation forgets it.
    static void noteRefused(const dadezo::ModuleInfo &module, const InstallerProblem &why);
    // The component's installer was refused this run and the record still names the same
    // download: fetching it again would be refused the same way. A refusal for want of the runner
    // or of its 32-bit part is forgotten once that is there (the user was told to install it).
    // why (when given) gets the reason.
    static bool wasRefused(const dadezo::ModuleInfo &module, InstallerProblem *why = nullptr);
    // What the user is told of a component left missing by its installer: its name and why (the
    // installer was refused, the runner cannot start it, it never started, or it ran and failed).
    // Translation context "DownloadMgr".
    static std::string missingText(const dadezo::ModuleInfo &module, const InstallerProblem &why);
    // The text of a task of components only that failed for that reason.
    static std::string failedText(const InstallerProblem &why);

    // --- Settings of this platform (start-up and tests set them before use) -----------------------
    // Root of the Windows folder whose System32 and SysWOW64 hold the runtime DLLs: the one
    // setting of corekit::platform::windowsFolder (LM_WINDOWS_DIR, else the runner's prefix).
    static std::string windowsFolder();
    // Time limit of an installer run in milliseconds (900000); the installer is killed after it.
    static void setInstallerTimeout(int finishMs);
};

// The program-wide component list, filled once by the start-up task, sorted by name.
extern std::vector<dadezo::ModuleInfo> moduleList;
