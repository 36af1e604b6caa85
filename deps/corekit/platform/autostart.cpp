/*
 * Builds and writes an XDG autostart desktop entry, and removes it again. entryPath joins
 * autostartFolder() with a bare file name. autostartEntryText makes the file's text from a display
 * name and a program path quoted by quoteExecArgument. setAutostartEntry checks the path and
 * builds the text, then writes it to a temporary file and renames it over the entry. Control
 * characters are refused in both the name and the program, since each must stay on one line of the
 * entry.
 */
#include "corekit/platform/autostart.h"

#include "corekit/platform/knownfolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace corekit::platform {

namespace {

// Empty for an empty folder, an empty name or a name containing '/', so the entry cannot go into a
// subfolder.
std::string entryPath(std::string_view fileName)
{
    const std::string folder = autostartFolder();
    if (folder.empty() || fileName.empty() || fileName.find('/') != std::string_view::npos)
        return {};
    return folder + "/" + std::string(fileName);
}

bool hasControlCharacter(std::string_view text)
{
    // The unsigned cast keeps bytes of UTF-8 sequences (0x80 and above) from reading as negative
    // and being refused.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

std::string autostartFolder()
{
    const std::string config = configFolder();
    // A root config folder gives "/autostart", not "//autostart".
    return config.empty() ? std::string() : config + (config == "/" ? "" : "/") + "autostart";
}

std::string quoteExecArgument(std::string_view argument)
{
    if (argument.empty() || hasControlCharacter(argument))
        return {};
    // First the Exec line's own quoting, then the string value's escapes: a backslash of the
    // quoted form is written "\\" in the file.
    std::string quoted = "\"";
    for (const char c : argument) {
        switch (c) {
        case '"':
        case '`':
        case '$':
            quoted += "\\\\";
            quoted += c;
            break;
        case '\\':
            quoted += "\\\\\\\\";
            break;
        // '%' starts a field code on an Exec line, so a literal one is written "%%".
        case '%':
            quoted += "%%";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string autostartEntryText(std::string_view name, std::string_view program)
{
    const std::string exec = quoteExecArgument(program);
    if (exec.empty() || hasControlCharacter(name))
        return {};
    std::string text = "[Desktop Entry]\nType=Application\nName=";
    text += name;
    text += "\nExec=" + exec + "\nTerminal=false\n";
    return text;
}

bool setAutostartEntry(std::string_view fileName, std::string_view name, std::string_view program,
                       std::string *error)
{
    auto fail = [error](std::string reason) {
        if (error)
            *error = std::move(reason);
        return false;
    };
    // This check comes first, so a relative path is reported as such even when it also holds
    // control characters.
    if (program.empty() || program.front() != '/')
        return fail("program path is not absolute");
    const std::string text = autostartEntryText(name, program);
    if (text.empty())
        return fail("program path cannot be written on an Exec line");
    const std::string path = entryPath(fileName);
    if (path.empty())
        return fail("no autostart folder");
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec)
        return fail("cannot make " + fs::path(path).parent_path().string() + ": " + ec.message());

    // The pid suffix keeps two processes from sharing one temporary file. Renaming over the entry
    // then replaces it in one step on the same file system, so a reader sees either the old file
    // or the new one.
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        // close() flushes the stream, so testing after it also catches a failed last write.
        if (!out) {
            std::remove(temp.c_str());
            return fail("cannot write " + temp);
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        // errno is read before remove(), which may change it.
        const std::string reason = std::strerror(errno);
        std::remove(temp.c_str());
        return fail("cannot replace " + path + ": " + reason);
    }
    return true;
}

bool removeAutostartEntry(std::string_view fileName)
{
    const std::string path = entryPath(fileName);
    if (path.empty())
        return false;
    std::error_code ec;
    fs::remove(path, ec);
    // fs::remove sets no error for a missing file, so an entry that never existed gives true.
    // symlink_status makes a dangling link count as still there.
    return !ec && !fs::exists(fs::symlink_status(path, ec));
}

} // namespace corekit::platform
