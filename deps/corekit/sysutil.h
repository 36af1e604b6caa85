#pragma once
// Registry, process and hardware-query helpers of the program, over the platform layer.
// Stateless free functions, callable from any thread.

#include <filesystem>
#include <string>

namespace corekit {

// Ends every process of this user whose executable file name is name (letter case ignored),
// never this program itself; it does not wait for them to end. Callers that know the install
// or game folder pass it: then only processes whose executable lies inside it are ended, so a
// common name such as game.exe cannot end unrelated programs. True when at least one process
// was signalled.
bool killProcessByName(const std::string &name, const std::filesystem::path &insideFolder = {});

} // namespace corekit
