#pragma once
// Code-signature check of downloaded programs before they run (installers of runtime components,
// the update package): an Authenticode signature that is intact and chains to a trusted
// publisher. Trusted are the system's certificate store and, in addition, one CA file of the
// program's configuration (tests and the demo portal trust their own test CA that way).
//
// The check runs `osslsigncode verify` without a shell. Any thread; blocks for the check.

#include <filesystem>
#include <string>

namespace corekit::platform {

// The extra trusted CA file (PEM), the deployment's code-signing trust anchors. Empty: the
// environment's LM_TRUSTED_CA_FILE when set and not empty, else the build's default (the CMake
// cache variable of the same name, empty unless a deployment sets it).
void setTrustedCaFile(const std::filesystem::path &file);
std::filesystem::path trustedCaFile();

// True when the file's signature is valid and trusted. On false, error (when given) holds a
// one-line reason.
bool verifyCodeSignature(const std::filesystem::path &file, std::string *error = nullptr);

} // namespace corekit::platform
