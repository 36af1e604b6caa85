/*
 * Builds an emulator's argument list and its loggable text from a parameter template and a ROM
 * path. The ROM path either fills the first ~ or @ mark, or is appended to the template's words.
 */
#include "emulator/launchparams.h"

#include "corekit/fileutil.h"
#include "corekit/platform/process.h"
#include "db/rows.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Bytes are compared unsigned, so UTF-8 bytes of 0x80 and above pass. Only the quote character,
// ASCII control characters and DEL are refused.
bool isRefusedRomChar(unsigned char c) { return c == '"' || c < 0x20 || c == 0x7F; }

std::string quoted(const std::string &s) { return "\"" + s + "\""; }

} // namespace

LaunchParams buildLaunchParams(const std::string &paramTemplate, const std::string &romPath)
{
    LaunchParams out;
    // On refusal, ok stays false and both text and args stay empty.
    if (std::any_of(romPath.begin(), romPath.end(), [](char c) { return isRefusedRomChar(static_cast<unsigned char>(c)); })) {
        SPDLOG_ERROR("launch params refused: ROM path holds a double quote or a control character. {}", romPath);
        return out;
    }
    out.ok = true;
    if (paramTemplate.empty()) {
        out.text = romPath;
        if (!romPath.empty())
            out.args.push_back(romPath);
        return out;
    }

    out.args = corekit::platform::splitCommandLine(paramTemplate);
    const std::size_t tilde = paramTemplate.find('~');
    const std::size_t at = paramTemplate.find('@');
    if (tilde != std::string::npos || at != std::string::npos) {
        // When the template holds both marks, ~ wins and any @ is left as it is. Only that mark's
        // first occurrence is replaced.
        const char mark = tilde != std::string::npos ? '~' : '@';
        const std::string value = mark == '~' ? corekit::getBaseName(romPath) : romPath;
        out.text = paramTemplate;
        // text gets the quoted value while args get it bare. Example: "-rom @ -fs" with /g/a b.nes
        // gives text -rom "/g/a b.nes" -fs and args -rom, /g/a b.nes, -fs.
        out.text.replace(mark == '~' ? tilde : at, 1, quoted(value));
        // The first mark of the template is the first mark of the first word holding one.
        for (auto &arg : out.args) {
            const std::size_t pos = arg.find(mark);
            if (pos != std::string::npos) {
                arg.replace(pos, 1, value);
                break;
            }
        }
        return out;
    }

    // paramTemplate is non-empty here, so back() is valid. The quotes affect only the logged text.
    const bool quote = paramTemplate.back() == '=' || romPath.find(' ') != std::string::npos ||
                       std::any_of(romPath.begin(), romPath.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
    out.text = paramTemplate + (quote ? quoted(romPath) : romPath);
    // A template ending in a space or tab gets the ROM path as a new argument. Otherwise the path
    // is joined to the last word, so "-cart=" with /r/x.nes gives the argument -cart=/r/x.nes.
    if (isBlank(paramTemplate.back()) || out.args.empty()) {
        if (!romPath.empty())
            out.args.push_back(romPath);
    } else {
        out.args.back() += romPath;
    }
    return out;
}

LaunchParams buildLaunchParams(const db::Emulator &emulator, const std::string &romPath)
{
    return buildLaunchParams(emulator.execute_param, romPath);
}
