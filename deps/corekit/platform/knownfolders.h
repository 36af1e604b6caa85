#pragma once

// The user's well-known folders, in place of asking the Windows shell for them.
// Read from the environment on every call (no state); any thread may call them.

#include <string>

namespace corekit::platform {

// The per-user data folder root: $XDG_DATA_HOME when it is an absolute path, otherwise
// $HOME/.local/share. Empty when neither can be had (no absolute XDG_DATA_HOME and no HOME).
std::string appDataFolder();

// The user's Documents folder: $XDG_DOCUMENTS_DIR when it is an absolute path, otherwise
// $HOME/Documents. Empty when neither can be had.
std::string documentsFolder();

// The per-user cache root: $XDG_CACHE_HOME when it is an absolute path, otherwise $HOME/.cache.
// Empty when neither can be had.
std::string cacheFolder();

// The per-user configuration root: $XDG_CONFIG_HOME when it is an absolute path, otherwise
// $HOME/.config. Empty when neither can be had.
std::string configFolder();

// The Windows folder of the compatibility runner (its System32 and SysWOW64 hold the system
// DLLs the program looks for): $LM_WINDOWS_DIR when it is an absolute path, otherwise
// drive_c/windows in the runner's prefix (runnerPrefix(), runnerprefix.h). Empty when none can
// be had.
std::string windowsFolder();

} // namespace corekit::platform
