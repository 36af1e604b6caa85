#pragma once

#include <string>
#include <vector>

namespace db {
struct Emulator;
}

// The parameters an emulator is started with. `args` is what the emulator receives (no shell
// ever parses it); `text` is the same command line written the way the log shows it.
struct LaunchParams {
    bool ok = false;               // false: the ROM path was refused (logged), start nothing
    std::string text;              // the parameter line as text, for the log
    std::vector<std::string> args; // the arguments themselves
};

// Turns a launch-parameter template and a ROM path into the emulator's parameters.
// "~" stands for the ROM's base name, "@" for the full ROM path, and a template that ends with
// "=" has the ROM path joined to its last word. The template is split into words first and the
// ROM path is always substituted as (part of) one whole argument, so a path with spaces or
// quotes can never add arguments. A ROM path holding a double quote or a control character is
// refused. Pure apart from that one log line; any thread.
LaunchParams buildLaunchParams(const std::string &paramTemplate, const std::string &romPath);
// The same over the row's `execute_param`.
LaunchParams buildLaunchParams(const db::Emulator &emulator, const std::string &romPath);

