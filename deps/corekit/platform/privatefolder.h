#pragma once
// A folder only this user may use, in place of a fixed name in the shared temporary folder that
// another user could create first: made with access for the owner only, and refused when what is
// there is not a real folder owned by this user. Any thread.

#include <string>

namespace corekit::platform {

// Makes the folder (and its missing parents, each 0700), then checks the folder itself: it must be
// a folder and not a symbolic link, and its owner must be this process's user; group and other
// access bits are taken away. True when the folder is usable; false with a short English reason
// otherwise (nothing that was there is changed or removed then).
bool makePrivateFolder(const std::string &path, std::string &reason);

} // namespace corekit::platform
