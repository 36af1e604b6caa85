#pragma once
// The program's private per-user folder outside the data folder, for the single-instance lock
// and socket and the key of the protected settings values: $XDG_CONFIG_HOME/Lumora when
// XDG_CONFIG_HOME is absolute, else $HOME/.config/Lumora. Read from the environment on every
// call; any thread.

#include <string>

namespace corekit::platform {

// The folder's path; empty when neither variable can be had.
std::string privateConfigFolder();

// Makes the folder and its missing parents with access for the user only (0700). True when it
// exists afterwards.
bool makePrivateConfigFolder();

} // namespace corekit::platform
