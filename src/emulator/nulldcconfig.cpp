/*
 * Edits nullDC.cfg in the install directory and in the four folders of kCopyFolders beside it,
 * touching only copies that already exist. hardenNullDcConfig writes fixed settings and
 * level-dependent values through an INI parser. ensureMapleDevices then repairs controller-port
 * lines at the byte level in every copy, and afterwards defaults port A of the main copy through
 * INI reads and writes. Last, the GDI image's track files are checked. The keyboard flag fixed at
 * construction chooses which device plugins serve as defaults.
 */
#include "nulldcconfig.h"

#include "filebytes.h"

#include "corekit/fileutil.h"
#include "corekit/iniutil.h"
#include "corekit/stringutil.h"

#include <algorithm>
#include <spdlog/spdlog.h>

namespace fs = std::filesystem;

namespace {

constexpr const char *kCfgName = "nullDC.cfg";
// After the main copy, existingCopies lists these folders in this order.
constexpr const char *kCopyFolders[] = {"UserKeyBoardCfg", "UserGamePadCfg", "KeyboardCfg", "GamepadCfg"};
constexpr const char *kPlugins = "nullDC_plugins";

// A refused value (a ROM path holding CR or LF) or an unwritable copy leaves the copy as it was.
void iniWrite(const fs::path &file, const char *section, const char *key, const std::string &value)
{
    if (!corekit::writeIniValue(file, section, key, value))
        SPDLOG_WARN("nullDC.cfg not changed: [{}] {} in {}", section, key, file.string());
}

// Every "=PuruPuru_Win32.dll:<digits>" (letter case ignored) becomes "=NULL".
bool nullRumbleEntries(std::string &text)
{
    // Searched in a lower-cased copy of the text and cut out of the original at the same offsets.
    static const std::string plugin = "=purupuru_win32.dll:";
    const std::string lower = corekit::toLowerW(text);
    std::string out;
    size_t copied = 0;
    // Each search restarts one byte after the last hit, so a skipped hit does not stop the scan.
    for (size_t at = lower.find(plugin); at != std::string::npos; at = lower.find(plugin, at + 1)) {
        size_t end = at + plugin.size();
        while (end < lower.size() && lower[end] >= '0' && lower[end] <= '9')
            ++end;
        // A plugin name with no digits after it, such as "=PuruPuru_Win32.dll:" at the end of a
        // line, is left as it is.
        if (end == at + plugin.size())
            continue;
        // Copies the untouched text since the last replacement, then "=NULL"; copied moves past
        // the digits. Example: "a=PuruPuru_Win32.dll:12\n" has its hit at 1 with a 20-byte plugin
        // name, so the end is 23 and the result is "a=NULL\n".
        out.append(text, copied, at - copied).append("=NULL");
        copied = end;
    }
    // copied stays 0 only when nothing was replaced, and the text is then left untouched.
    if (copied == 0)
        return false;
    text = out.append(text, copied);
    return true;
}

} // namespace

NullDcConfig::NullDcConfig(fs::path installDir, int controlMode)
    : m_installDir(std::move(installDir)), m_keyboard(controlMode == 2)
{
}

std::optional<fs::path> NullDcConfig::mainCopy() const
{
    return filebytes::find(m_installDir, kCfgName);
}

std::vector<fs::path> NullDcConfig::existingCopies() const
{
    std::vector<fs::path> copies;
    if (auto main = mainCopy())
        copies.push_back(*main);
    for (const char *folder : kCopyFolders) {
        if (auto path = filebytes::find(m_installDir, std::string(folder) + "/" + kCfgName))
            copies.push_back(*path);
    }
    return copies;
}

std::string NullDcConfig::defaultMapleValue0() const
{
    return m_keyboard ? "drkMapleDevices_Win32.dll:0" : "XMaple_Win32.dll:0";
}

std::string NullDcConfig::defaultMapleValue1() const
{
    return m_keyboard ? "drkMapleDevices_Win32.dll:2" : "XMaple_Win32.dll:3";
}

bool NullDcConfig::isBrokenMapleValue(std::string_view value)
{
    const std::string lower = corekit::toLowerW(std::string(filebytes::trimmed(value)));
    // For example " Null " and "PuruPuru_Win32.dll:0" count as broken; "XMaple_Win32.dll:0" does
    // not.
    return lower.empty() || lower == "null" || lower.find("purupuru") != std::string::npos;
}

bool NullDcConfig::replaceCfgLine(std::string &text, std::string_view key, std::string_view value)
{
    size_t start = 0;
    // Tests only line starts: each step jumps past the next LF, so the key matches only at column
    // 0 and never in the middle of a line.
    while (start < text.size() && text.compare(start, key.size(), key) != 0) {
        start = text.find('\n', start);
        start = start == std::string::npos ? text.size() : start + 1;
    }
    // No line begins with the key: the text stays as it was.
    if (start >= text.size())
        return false;
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end;
    const std::string line = text.substr(start, end - start);
    // The value is the rest of the line after the key, including any CR.
    if (!isBrokenMapleValue(std::string_view(line).substr(key.size())))
        return false;

    const bool endsWithCr = !line.empty() && line.back() == '\r';
    const std::string replacement = std::string(key) + std::string(value) + (endsWithCr ? "\r" : "");
    std::string out;
    // Rebuilds the text line by line. Each line byte-equal to the first matched line, CR included,
    // is replaced, so duplicates of that entry change as well. The loop runs until at passes size,
    // so a trailing LF yields a final empty piece and no extra LF.
    for (size_t at = 0; at <= text.size();) {
        size_t lf = text.find('\n', at);
        lf = lf == std::string::npos ? text.size() : lf;
        out += text.compare(at, lf - at, line) == 0 ? replacement : text.substr(at, lf - at);
        if (lf < text.size())
            out += '\n';
        at = lf + 1;
    }
    text = std::move(out);
    return true;
}

void NullDcConfig::rewriteCfgText(const fs::path &path) const
{
    // An unreadable copy is left alone.
    const std::optional<std::string> bytes = filebytes::read(path);
    if (!bytes)
        return;
    std::string text = *bytes;
    // Only the first line of each key decides the repair. Other keys holding the rumble plugin
    // become NULL in the pass after.
    replaceCfgLine(text, "Current_maple0_5=", defaultMapleValue0());
    replaceCfgLine(text, "Current_maple0_1=", defaultMapleValue1());
    nullRumbleEntries(text);
    // Saves only on change, so copies already in order keep their bytes.
    if (text != *bytes && filebytes::save(path, text))
        SPDLOG_INFO("nullDC sanitized broken maple in {}", path.string());
}

void NullDcConfig::ensureMapleDevices() const
{
    // Missing plugins are only logged; the repairs below still run.
    if (!filebytes::find(m_installDir, "Plugins/XMaple_Win32.dll") ||
        !filebytes::find(m_installDir, "Plugins/drkMapleDevices_Win32.dll"))
        SPDLOG_WARN("nullDC maple plugins missing (XMaple/drkMaple)");
    // The byte pass runs over every copy first, so the INI read below sees the repaired main copy.
    for (const fs::path &copy : existingCopies())
        rewriteCfgText(copy);

    const std::optional<fs::path> found = mainCopy();
    if (!found)
        return;
    const fs::path &main = *found;
    const std::string port = corekit::readIniValue(main, kPlugins, "Current_maple0_5");
    // A value still broken here was not reached by the line scan, for example because the key is
    // absent or does not start its line.
    if (!isBrokenMapleValue(port)) {
        SPDLOG_INFO("nullDC maple keep user Port A: {}", port);
        return;
    }
    const std::string value0 = defaultMapleValue0();
    iniWrite(main, kPlugins, "Current_maple0_5", value0);
    // Ports 0 and 1 are filled only when broken too. Port 0 gets drkMapleDevices_Win32.dll:2
    // whatever the control mode.
    if (isBrokenMapleValue(corekit::readIniValue(main, kPlugins, "Current_maple0_0")))
        iniWrite(main, kPlugins, "Current_maple0_0", "drkMapleDevices_Win32.dll:2");
    if (isBrokenMapleValue(corekit::readIniValue(main, kPlugins, "Current_maple0_1")))
        iniWrite(main, kPlugins, "Current_maple0_1", defaultMapleValue1());
    SPDLOG_INFO("nullDC maple defaulted Port A -> {} (was broken/empty)", value0);
}

void NullDcConfig::checkGdiTracks(const std::string &romPath) const
{
    const fs::path rom(romPath);
    // Only a ROM with the gdi extension is read as a track list.
    if (filebytes::lowerExtension(rom) != "gdi")
        return;
    const std::optional<std::string> bytes = filebytes::read(rom);
    if (!bytes)
        return;
    size_t at = 0;
    while (at < bytes->size()) {
        size_t lf = bytes->find('\n', at);
        lf = lf == std::string::npos ? bytes->size() : lf;
        const std::string_view line = filebytes::trimmed(std::string_view(*bytes).substr(at, lf - at));
        at = lf + 1;
        // Only lines that start with a digit are considered; one without a quoted name, such as a
        // lone number, is skipped below.
        if (line.empty() || line[0] < '0' || line[0] > '9')
            continue;
        const size_t open = line.find('"');
        // The first and last quotes bound the name, so it may hold blanks; an empty "" is skipped.
        const size_t close = line.rfind('"');
        if (open == std::string_view::npos || close <= open + 1)
            continue;
        std::string name(line.substr(open + 1, close - open - 1));
        // Backslashes become slashes so that a relative name resolves through subfolders.
        std::replace(name.begin(), name.end(), '\\', '/');
        const bool absolute = fs::path(name).is_absolute();
        const fs::path track = absolute ? fs::path(name) : rom.parent_path() / name;
        // Relative names are looked up with filebytes::find under the image's folder, absolute
        // ones by plain existence. A missing track is only logged.
        if (absolute ? !corekit::pathExists(track) : !filebytes::find(rom.parent_path(), name))
            SPDLOG_WARN("nullDC GDI track missing: {} (from {})", track.string(), rom.filename().string());
    }
}

void NullDcConfig::hardenNullDcConfig(const std::string &romPath, int level) const
{
    // Without a main copy, even the folder copies are left untouched.
    if (!mainCopy())
        return;
    struct Setting
    {
        const char *section;
        const char *key;
        std::string value;
    };
    // Levels 0 and 1 give the same settings. Level 2 swaps the audio plugin to EmptyAICA and adds
    // the two entries below. Level 3 also turns the dynarec off.
    const bool safer = level >= 2;
    std::vector<Setting> settings = {
        {"nullDC", "Dynarec.SafeMode", "1"},
        {"nullDC", "Dynarec.DoConstantPropagation", "1"},
        {"nullDC", "Dynarec.UnderclockFpu", "1"},
        {"nullDC", "Emulator.AutoStart", "1"},
        {"nullDC", "Emulator.NoConsole", "1"},
        {"nullDC_GUI", "Fullscreen", "0"},
        {"ImageReader", "LoadDefaultImage", "1"},
        {"ImageReader", "DefaultImage", romPath},
        {"ImageReader", "LastImage", romPath},
        {"drkpvr", "Enhancements.MultiSampleCount", "0"},
        {"drkpvr", "Enhancements.MultiSampleQuality", "0"},
        {"drkpvr", "Video.VSync", "0"},
        {"drkpvr", "Emulation.ZBufferMode", "1"},
        {"drkpvr", "Emulation.TexCacheMode", "1"},
        {"drkpvr", "Emulation.ModVolMode", "1"},
        {"nullDC", "Dynarec.Enabled", level >= 3 ? "0" : "1"},
        {kPlugins, "Current_AICA", safer ? "EmptyAICA_Win32.dll" : "nullAICA_Win32.dll"},
    };
    if (safer) {
        // This second ModVolMode entry is set after the first in the loop below, so its 0 replaces
        // the 1.
        settings.push_back({"drkpvr", "Emulation.ModVolMode", "0"});
        settings.push_back({"drkpvr", "Emulation.AlphaSortMode", "1"});
    }
    // One load and one save per copy; a refused value (a ROM path holding CR or LF) is skipped.
    for (const fs::path &copy : existingCopies()) {
        corekit::IniFile ini;
        if (!ini.load(copy))
            continue;
        for (const Setting &setting : settings) {
            if (!ini.setValue(setting.section, setting.key, setting.value))
                SPDLOG_WARN("nullDC.cfg not changed: [{}] {} in {}", setting.section, setting.key, copy.string());
        }
        // The copy is saved even when some values were refused, keeping those that were accepted.
        ini.save(copy);
    }
    // Runs after the INI saves, so the byte repairs work on the hardened text.
    ensureMapleDevices();
    checkGdiTracks(romPath);
}
