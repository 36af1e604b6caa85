/*
 * Prepares a nullDC install and its command line, and adapts a compatibility level to crashes. The
 * level, 0 to 3, lives in a flag file in the install directory. readCompatLevel turns a missing,
 * empty or non-numeric flag into 1. launchParams and compatLayer derive stronger safe options from
 * higher levels, and handleExit raises the stored level by one after an exit code from the crash
 * list. The remaining steps only check for the BIOS and plugin files, restore SDL.dll from its
 * backup and move the rumble plugin aside.
 */
#include "nulldcsetup.h"

#include "filebytes.h"

#include "corekit/fileutil.h"
#include "corekit/platform/process.h"

#include <algorithm>
#include <charconv>
#include <spdlog/spdlog.h>

namespace fs = std::filesystem;

namespace {

constexpr const char *kBiosFiles[] = {"data/dc_boot.bin", "data/dc_flash.bin"};
constexpr const char *kPluginFiles[] = {"Plugins/ImgReader_Win32.dll", "Plugins/drkPvr_Win32.dll",
                                        "Plugins/nullAICA_Win32.dll", "Plugins/XMaple_Win32.dll",
                                        "Plugins/drkMapleDevices_Win32.dll"};
constexpr const char *kRumblePlugin = "Plugins/PuruPuru_Win32.dll";
constexpr const char *kDefaultTemplate = "NoConsole -config nullDC:Emulator.AutoStart=1 -config "
                                         "ImageReader:LoadDefaultImage=1 -config ImageReader:DefaultImage=";
constexpr const char *kSafeMode = " -config nullDC:Dynarec.SafeMode=1 -config nullDC:Dynarec.UnderclockFpu=1"
                                  " -config nullDC:Dynarec.Enabled=1 -config nullDC_GUI:Fullscreen=0";
constexpr const char *kEmptyAudio = " -config nullDC_plugins:Current_AICA=EmptyAICA_Win32.dll";
constexpr const char *kNoRecompiler = " -config nullDC:Dynarec.Enabled=0";
constexpr std::uint32_t kCrashCodes[] = {0xC0000374u, 0xC0000005u, 0x80000003u, 0xFFFFFFFEu};
constexpr std::uint32_t kStillActive = 259;

// The leading decimal integer of the text (white space before it allowed, anything after it
// ignored), clamped to 0..3; nothing when the text does not begin with a number.
std::optional<int> parseLevel(std::string_view text)
{
    // Skips leading white space; an all-blank text becomes empty and yields nothing.
    text = text.substr(std::min(text.size(), text.find_first_not_of(" \t\r\n\v\f")));
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    const size_t digits = std::min(text.size(), text.find_first_not_of("0123456789"));
    if (digits == 0)
        return std::nullopt;
    // A negative number reads as 0, for example "-2"; a lone "-" has no digits and yields nothing.
    if (negative)
        return 0;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + digits, value);
    (void)end;
    // A number too long for from_chars reads as 3. For example " 7x" gives 3 and "2\n" gives 2.
    return ec == std::errc() ? static_cast<int>(std::min(value, 3LL)) : 3;
}

} // namespace

NullDcSetup::NullDcSetup(fs::path installDir) : m_installDir(std::move(installDir))
{
}

fs::path NullDcSetup::compatFlagPath() const
{
    return m_installDir / "nulldc_compat.flag";
}

int NullDcSetup::readCompatLevel() const
{
    const fs::path flag = compatFlagPath();
    if (!corekit::pathExists(flag))
        return 1;
    const std::string text = corekit::readTextFile(flag);
    if (text.empty())
        return 1;
    // A corrupt flag must not block every launch: it reads as the starting level.
    const std::optional<int> level = parseLevel(text);
    if (!level) {
        SPDLOG_WARN("nullDC compat flag is not a number, using level 1. path: {}", flag.string());
        return 1;
    }
    return *level;
}

bool NullDcSetup::writeCompatLevel(int level) const
{
    // Levels outside 0..3 are clamped before writing, while the log shows the level as passed.
    if (!corekit::writeTextFile(std::to_string(std::clamp(level, 0, 3)), compatFlagPath())) {
        SPDLOG_WARN("nullDC compat flag not written. path: {}", compatFlagPath().string());
        return false;
    }
    SPDLOG_INFO("nullDC compat level -> {}", level);
    return true;
}

void NullDcSetup::ensureBiosAndPlugins() const
{
    for (const char *bios : kBiosFiles) {
        const std::optional<fs::path> found = filebytes::find(m_installDir, bios);
        // A file under 1024 bytes is warned about as too small; these checks never stop the
        // launch.
        if (!found || corekit::getFileSize(*found) < 1024)
            SPDLOG_WARN("nullDC BIOS missing or too small: {}", (m_installDir / bios).string());
    }
    for (const char *plugin : kPluginFiles) {
        if (!filebytes::find(m_installDir, plugin))
            SPDLOG_WARN("nullDC plugin missing: {}", (m_installDir / plugin).string());
    }
}

void NullDcSetup::restoreSdlIfNeeded() const
{
    // An existing SDL.dll is never replaced by the backup.
    if (filebytes::find(m_installDir, "SDL.dll"))
        return;
    const std::optional<fs::path> backup = filebytes::find(m_installDir, "SDL.dll.bak");
    if (backup && corekit::renamePath(*backup, m_installDir / "SDL.dll"))
        SPDLOG_INFO("nullDC restored SDL.dll from SDL.dll.bak");
}

void NullDcSetup::disablePuruPuruPlugin() const
{
    const std::optional<fs::path> plugin = filebytes::find(m_installDir, kRumblePlugin);
    if (!plugin)
        return;
    // With a backup already there, the live plugin is deleted instead of renamed over it, and
    // nothing is logged.
    if (filebytes::find(m_installDir, std::string(kRumblePlugin) + ".bak")) {
        corekit::removePath(*plugin);
        return;
    }
    fs::path backup = *plugin;
    backup += ".bak";
    if (corekit::renamePath(*plugin, backup))
        SPDLOG_INFO("nullDC disabled PuruPuru_Win32.dll -> .bak");
}

LaunchParams NullDcSetup::launchParams(const std::string &paramTemplate, const std::string &romPath, int level)
{
    LaunchParams params;
    if (paramTemplate.empty()) {
        params = buildLaunchParams(kDefaultTemplate, romPath);
    } else if (paramTemplate.find_first_of("@~") != std::string::npos) {
        params = buildLaunchParams(paramTemplate, romPath);
    } else {
        // The template, one blank unless it ends with "=" or a blank, then the quoted ROM path.
        const char last = paramTemplate.back();
        const std::string head = paramTemplate + (last == '=' || last == ' ' ? "" : " ");
        params = buildLaunchParams(head, romPath);
        // The shown text is rebuilt with the path quoted. For example, template "x -rom" and ROM
        // "C:\a b.cdi" give x -rom "C:\a b.cdi".
        params.text = head + "\"" + romPath + "\"";
        // The quotes stand for one argument even around an empty path (no game): nullDC gets it.
        if (params.ok && romPath.empty() && last != '=')
            params.args.emplace_back();
    }
    if (!params.ok)
        return params;
    // Options add up by level: 1 adds safe mode, 2 also adds empty audio, and 3 also turns the
    // recompiler off; level 0 adds none. They are appended to the text and, split the same way, to
    // the argument list.
    std::string extra;
    if (level >= 1)
        extra += kSafeMode;
    if (level >= 2)
        extra += kEmptyAudio;
    if (level >= 3)
        extra += kNoRecompiler;
    params.text += extra;
    for (std::string &arg : corekit::platform::splitCommandLine(extra))
        params.args.push_back(std::move(arg));
    return params;
}

std::string NullDcSetup::compatLayer(int level)
{
    // Level 3 drops the WIN7RTM layer and keeps only DisableFullscreenOptimizations; every lower
    // level uses both.
    return level >= 3 ? "DisableFullscreenOptimizations" : "WIN7RTM DisableFullscreenOptimizations";
}

NullDcSetup::CrashNotice NullDcSetup::handleExit(const std::string &gameName, const std::string &romPath,
                                                 std::uint32_t exitCode) const
{
    // 0 and the still-active value count as normal ends and are not logged.
    if (exitCode == 0 || exitCode == kStillActive)
        return CrashNotice::None;
    SPDLOG_WARN("nullDC exited abnormally. game={} exit=0x{:08X} rom={}", gameName, exitCode, romPath);
    // Any other non-zero code is only logged; just the listed codes change the level.
    if (std::find(std::begin(kCrashCodes), std::end(kCrashCodes), exitCode) == std::end(kCrashCodes))
        return CrashNotice::None;
    const int old = readCompatLevel();
    const int raised = std::min(old + 1, 3);
    // When the flag cannot be written, the user gets no notice.
    if (!writeCompatLevel(raised))
        return CrashNotice::None;
    // Example: a crash at level 1 writes 2 and yields LevelRaised; at level 3 it writes 3 again
    // and yields AtSafest. A corrupt flag reads as 1, so it is overwritten with 2.
    return raised > old ? CrashNotice::LevelRaised : CrashNotice::AtSafest;
}
