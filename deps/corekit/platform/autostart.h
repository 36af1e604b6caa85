#pragma once
// Starting the program with the user's desktop session, in place of the Windows Run value: an
// XDG autostart entry, {autostartFolder()}/{fileName}, a desktop entry whose Exec line starts the
// program. Any thread; the functions keep no state and read the environment on every call.

#include <string>
#include <string_view>

namespace corekit::platform {

// The user's autostart folder: $XDG_CONFIG_HOME/autostart when XDG_CONFIG_HOME is absolute, else
// $HOME/.config/autostart. Empty when neither can be had.
std::string autostartFolder();

// One argument of an Exec line as the desktop-entry rules require: in double quotes, with '"',
// '`', '$' and '\' escaped by a backslash, then every '\' doubled for the string value and every
// '%' doubled for the field codes. Empty for a text holding a line break or another control
// character, which an Exec line cannot carry.
std::string quoteExecArgument(std::string_view argument);

// The text of the entry that starts program (an absolute path) under the name shown by the
// session's settings. Empty when the program cannot be written on an Exec line.
std::string autostartEntryText(std::string_view name, std::string_view program);

// Writes the entry, replacing one of that file name in one step (temporary file, then rename);
// the folder is made when it is missing. False, with the reason in error when given, when the
// program path is not absolute or cannot be written on an Exec line, or the file cannot be made.
bool setAutostartEntry(std::string_view fileName, std::string_view name, std::string_view program,
                       std::string *error = nullptr);

// Deletes the entry. True when there is none afterwards.
bool removeAutostartEntry(std::string_view fileName);

} // namespace corekit::platform
