#pragma once
// What the pad adapters (FCEUX, Fusion, Project64) share: the emulator's configuration file named
// by the first item of the row's key_configs list, and the attached controllers' instance GUIDs.
// Stateless; called on the launch worker.

#include "corekit/platform/gamepad.h"
#include "db/rows.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct PadConfigFile
{
    enum Status {
        Found, // path names the file
        Skip,  // nothing to write (an empty list, or a target outside the install folder): logged
        Error, // the list cannot be read: logged
    };
    Status status = Skip;
    std::filesystem::path path;
};

// The install folder joined with the first item's target (letter case matched as on Windows).
PadConfigFile padConfigFile(const db::Emulator &row, const std::string &installDir);

// The instance GUIDs of the attached controllers, at most four, in enumeration order; nothing
// when the enumeration could not run.
std::optional<std::vector<corekit::platform::Guid>> attachedPadGuids(bool skipXInput);

// "1234ABCD-00EF-0011-2233-445566778899": upper case, no braces.
std::string padGuidText(const corekit::platform::Guid &guid);
