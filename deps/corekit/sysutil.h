#pragma once
// Registry, process and hardware-query helpers of the program, over the platform layer.
// Stateless free functions, callable from any thread.

#include "corekit/wmiclient.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corekit {

// Reads a text value below HKEY_LOCAL_MACHINE (64-bit view) of the program's registry into out.
// 0 on success; otherwise the registry's code (2: no such key or value; 234: the value holds
// more than 254 characters) with one line on stderr, and out keeps its content.
long readRegistryString(const std::string &subKey, const std::string &valueName, std::string &out);

// Exports key (a full path such as HKEY_CURRENT_USER\Software\Emu) with everything below it to
// file as a .reg file, and waits for it: true when the file was written.
bool exportRegistryKey(const std::string &key, const std::string &file, std::string *error = nullptr);

// Ends every process of this user whose executable file name is name (letter case ignored),
// never this program itself; it does not wait for them to end. Callers that know the install
// or game folder pass it: then only processes whose executable lies inside it are ended, so a
// common name such as game.exe cannot end unrelated programs. True when at least one process
// was signalled.
bool killProcessByName(const std::string &name, const std::filesystem::path &insideFolder = {});

// Runs "SELECT <properties> FROM <className>[ WHERE <condition>]" on a client of its own and
// appends one row per instance. 0 on success; kWmiInvalidArg for an empty property list (nothing
// is asked); otherwise the status of the connection or of the query, with no rows.
long wmiQuery(std::vector<WmiRow> &rows, const std::string &className, const std::vector<std::string> &properties,
              const std::string &condition = {});

// The first row's value of one property. The status of wmiQuery; with no row (or an empty one)
// the status is still 0 and out keeps its content, so callers test out as well.
long wmiQueryValue(const std::string &property, const std::string &className, std::string &out,
                   const std::string &condition = {});

// The four parts of the device identity.
long queryDiskSerial(std::string &out);   // Win32_DiskDrive SerialNumber, index = 0
long queryCpuId(std::string &out);        // Win32_Processor ProcessorId
long querySystemUuid(std::string &out);   // Win32_ComputerSystemProduct UUID
long queryBiosSerial(std::string &out);   // Win32_BIOS SerialNumber

} // namespace corekit
