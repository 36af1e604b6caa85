#pragma once
// Per-user protection of small secrets stored in settings files (in place of the Windows data
// protection calls): AES-256-GCM under a 32-byte key kept in a file that only the user can read,
// in the private config folder (configfolder.h), "secret.key". The key is made on first use.
// Protected text is "dp1:" followed by hexadecimal nonce, cipher text and tag.
//
// Threads: any thread; the key file is created under a process-wide lock.

#include <optional>
#include <string>
#include <string_view>

namespace corekit::platform {

inline constexpr std::string_view kProtectedMark = "dp1:";

// The protected form of plain, or nothing when the key cannot be read or made. Empty stays empty.
std::optional<std::string> protectData(std::string_view plain);

// The plain text of a protected value. A value without the mark is returned as it stands (a file
// from an earlier installation); a marked value that does not decipher gives nothing.
std::optional<std::string> unprotectData(std::string_view stored);

// The key file's path (UTF-8).
std::string protectionKeyPath();

} // namespace corekit::platform
