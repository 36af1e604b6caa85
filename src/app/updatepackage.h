#pragma once
// The application update package: where it is downloaded, which file of it is the installer, and
// how that installer is checked and started. Used by the update dialog; any thread.
//
// The package is downloaded into its own folder (the data folder's "tmp/update", emptied before
// each new download). A ZIP package is extracted there by the download pipeline; the installer is
// then the one Windows installer (.exe or .msi) at the top of the folder. Only the installer's
// signature can be checked, so a package that holds anything beside its installer is refused:
// the installer runs from a folder that holds only itself, which is also its working folder.
// Nothing starts unless its code signature is valid and trusted; it starts without a shell, a
// Windows program through the compatibility runner, an .msi through the runner's msiexec;
// anything else is refused.

#include <QString>
#include <string>

namespace UpdatePackage {

// The folder receiving the package.
std::string folder();

// The package's file name from its address: the last part of the path, query and fragment
// removed, percent-decoded. "" unless that is one plain name (no separator, not "." or "..",
// no "..", no control character).
std::string fileNameFromUrl(const std::string &url);

// The installer to start once the download finished: the downloaded file itself, or for an
// extracted package the single installer at the top of the folder. "" with a user-facing
// reason in error when there is none or more than one, or when the folder holds anything else.
std::string findInstaller(const std::string &folder, const std::string &fileName, bool extracted,
                          QString *error);

// Verifies the signature and starts the installer detached. False (with a user-facing reason in
// error, and a log line) when the file is not a Windows installer, its signature fails or it
// cannot be started (the reason names the runner's problem when that is why). It blocks: the
// first Windows program of a new runner prefix waits 20 to 30 seconds for the prefix to be made,
// so it never runs on the GUI thread.
bool verifyAndStart(const std::string &path, QString *error);

} // namespace UpdatePackage
