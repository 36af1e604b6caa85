#pragma once
// The Windows-compatibility runner's prefix: the folder that holds the Windows side the runner
// shows to Windows programs (drive_c with its Windows folder, the registry files system.reg and
// user.reg). The program keeps a prefix of its own, as Linux launchers do, made on first use with
// the settings the program needs; the user may name another one.
//
// Everything here is for the runner "wine" (a runner command whose program's name begins with
// "wine"); other runner commands get the prefix in their environment and nothing else.
// Any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corekit::platform {

// The prefix folder: the one set here, else $WINEPREFIX when it is an absolute path, else
// "{data folder}/Lumora/wine". Empty when none can be had. An empty folder brings back the rule.
void setRunnerPrefix(const std::string &folder);
std::string runnerPrefix();

// The prefix's registry files: "system.reg" (HKEY_LOCAL_MACHINE) and "user.reg" (HKEY_CURRENT_USER).
std::string runnerMachineRegistryFile();
std::string runnerUserRegistryFile();

// Whether the runner command is wine (its program's file name begins with "wine").
bool isWineRunner(const std::vector<std::string> &runner);

// The full path of an executable file of that name in a folder of PATH; empty when none.
std::string findOnPath(const std::string &name);

// Environment for a program started through the runner: WINEPREFIX; a UTF-8 character type when
// the inherited locale has none (wine cannot start a program in a folder with non-ASCII
// characters, nor pass such arguments, otherwise): LC_CTYPE=C.UTF-8, or LC_ALL=C.UTF-8 when
// LC_ALL is set; WINEDLLOVERRIDES with "winemenubuilder.exe=d" before the inherited value, so
// programs in the prefix add no menu entries or file associations to the user's desktop.
std::vector<std::pair<std::string, std::string>> runnerEnvironment();

// The prefix has been made (its system.reg exists).
bool runnerPrefixMade();
// The prefix has been made and holds the program's settings: the crash dialog off and no debugger
// for crashes in either registry view (64-bit and 32-bit programs), so a crashing program ends at
// once with its exception code instead of waiting for a click or going through wine's debugger.
// The registry files are read whatever their size (readWineRegistryValue).
bool runnerPrefixReady();

// Makes the prefix when it does not exist and puts the program's settings into it, through the
// wine runner command given, without a display (so wine shows no box of its own), then waits for
// wine's server to end (it writes the registry files, and the program then started gets a server
// with its display); once per prefix and run, one caller at a time (others wait). The notice (when
// set) is told around a run that has to change the prefix (the first one takes 20 to 30
// seconds): preparing true before it, false after it, with failure empty when the prefix is ready
// and otherwise the same one-line reason as error. False with that reason when the runner fails:
// the cause (exit code, time-out) and the last lines wine wrote to its error output before it
// ended (bounded; wine's server and services, which write to it too and outlive the run, may add
// their lines until then), among them wine's own last line ("wine: …"), its reason.
using RunnerPrefixNotice = std::function<void(bool preparing, const std::string &failure)>;
bool prepareRunnerPrefix(const std::vector<std::string> &runner, std::string *error = nullptr);
void setRunnerPrefixNotice(RunnerPrefixNotice notice);
// Why the last preparation of the current prefix in this run failed, for the user: wine's own last
// line of error output ("wine: cannot use directory ... : Not a directory"), else the last line
// of that output, else the cause ("exit code 1", "no end after 300 s"); empty when it did not
// fail.
std::string runnerPrefixFailure();
// Forgets which prefixes were prepared in this run, and their failures (tests).
void forgetPreparedRunnerPrefixes();

// The processor a Windows program is made for, from its PE header.
enum class PeMachine { NotPe, X86, X64, Other };
PeMachine peMachine(const std::filesystem::path &file);

// Whether wine can run 32-bit programs: the prefix's syswow64 holds the 32-bit ntdll.dll (wine
// fills it when it has its 32-bit part), or Debian's 32-bit loader (/usr/lib/wine/wine, from the
// wine32 package) is there.
bool runnerRuns32Bit();

// A DLL file that wine put into the prefix in place of the vendor's (its header carries wine's
// "Wine builtin DLL" or "Wine placeholder DLL" mark).
bool isRunnerBuiltinDll(const std::filesystem::path &file);

// Waits until the runner's server has written the prefix's registry files (it keeps changes in
// memory until it ends, and writes them while it runs at most every 30 seconds), at most
// timeoutMs. Returns at once for a runner that is not wine or a server that is not running.
void settleRunnerRegistry(int timeoutMs);

} // namespace corekit::platform
