/*
 * Maps platform ids to folder names and ROM extensions, and from these decides which files of a
 * game count as ROMs. isRomFile is the shared test, and filterRomFileNames, fillGameNames and
 * getGameFiles all go through it: the upper-cased extension must be in getRomExtensions and the
 * path must be an existing non-directory. getGameFiles prefers the row's stored names and scans
 * the folder only when none of them survive, then reorders PC games by pcLaunchScore.
 * getDownloadFileName picks between the portal's archive name and one built from the id.
 */
#include "db/gameutil.h"

#include "corekit/fileutil.h"
#include "corekit/stringutil.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>

namespace {

// Ids are not contiguous: an id missing here, such as 128, gets an empty name from
// platformFolderName. Row 0 has no extensions in getRomExtensions, so it falls back to {"ZIP"}.
constexpr PlatformFolder kPlatformFolders[] = {
    {0, "ALLEMULATOR"}, {119, "PS"},  {120, "GBA"},      {121, "SFC"},    {122, "MD"},
    {123, "MAME"},      {124, "GBC"}, {125, "FC"},       {126, "ARCADE"}, {127, "NDS"},
    {129, "PSP"},       {130, "N64"}, {131, "WSC"},      {133, "DC"},     {138, "PC"},
    {140, "WII"},       {142, "PS2"}, {146, "MAMEPlus"}, {148, "PCE"},
};

// Matches the {138, "PC"} row and the 138 entry of the extension table, {"BAT", "EXE"}.
constexpr int64_t kPcPlatform = 138;

bool isFile(const std::string &path)
{
    // Directories are rejected, so a folder named like "disc.iso" never counts as a ROM.
    return corekit::pathExists(path) && !corekit::isDirectory(path);
}

// A single plain file name: nothing that could name another folder or confuse the file system.
bool isPlainFileName(const std::string &name)
{
    // "." and ".." would name the game folder itself or its parent.
    if (name.empty() || name == "." || name == "..")
        return false;
    // Bytes of 0x80 and above pass because the cast keeps them unsigned, so UTF-8 names stay
    // allowed.
    return std::none_of(name.begin(), name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == '/' || c == '\\' || c < 0x20 || c == 0x7f;
    });
}

} // namespace

std::span<const PlatformFolder> GameUtil::platformFolderTable()
{
    // The span views the static array, so it stays valid for the whole program run.
    return kPlatformFolders;
}

std::string GameUtil::platformFolderName(int64_t emuType)
{
    // Linear scan; the first row with a matching id wins.
    for (const auto &row : kPlatformFolders)
        if (row.emuType == emuType)
            return row.name;
    return {};
}

std::vector<std::string> GameUtil::getRomExtensions(int64_t emuType)
{
    // Built once, safely against concurrent first use (a function-local static).
    static const std::map<int64_t, std::vector<std::string>> table = {
        {119, {"ISO", "IMG", "BIN", "PBP", "MDF"}},
        {129, {"ISO", "CSO", "PBP", "ELF", "PRX"}},
        {142, {"ISO", "MDF", "NRG", "BIN", "IMG", "DUMP", "GZ", "CSO", "CHD", "CUE"}},
        {133, {"CDI", "MDS", "NRG", "GDI", "CHD"}},
        {140, {"ELF", "DOL", "GCM", "ISO", "WBFS", "CISO", "GCZ", "WAD"}},
        {125, {"NES", "NSF", "FDS", "UNF", "ZIP", "RAR", "7Z", "GZ"}},
        {120, {"GBA", "AGB", "BIN", "ELF", "MB", "ZIP", "7Z", "Z", "GZ", "GB", "DMG", "SGB"}},
        {124, {"GBC", "CGB", "ZIP", "7Z", "Z", "GZ", "GB", "DMG", "SGB"}},
        {122, {"SMS", "SG", "SC", "MV", "ZIP", "GG", "BIN", "GEN", "SMD", "MD"}},
        {130, {"ZIP", "N64", "ROM", "USA", "JAP", "PAL", "BIN", "V64"}},
        {127, {"NDS", "DS", "GBA", "SRL", "ZIP", "7Z", "RAR", "GZ"}},
        {121, {"SMC", "SFC", "ZIP", "7Z", "RAR", "GZ", "SNES"}},
        {131, {"WS", "WSC", "ZIP"}},
        {148, {"ZIP", "PCE", "HES"}},
        {138, {"BAT", "EXE"}},
    };
    const auto it = table.find(emuType);
    // An unknown id such as 123 gets {"ZIP"}; every call returns a fresh copy of the list.
    return it == table.end() ? std::vector<std::string>{"ZIP"} : it->second;
}

bool GameUtil::isRomFile(const std::string &path, int64_t emuType)
{
    // The extension is upper-cased so "Game.gba" matches "GBA". It is tested before isFile, so
    // names without an extension never touch the disk.
    const std::string ext = corekit::toUpper(corekit::getExtension(path));
    if (ext.empty() || !isFile(path))
        return false;
    const auto exts = getRomExtensions(emuType);
    return std::find(exts.begin(), exts.end(), ext) != exts.end();
}

std::vector<std::string> GameUtil::getGameFiles(const db::Game &game)
{
    std::vector<std::string> files;
    for (const auto &name : game.filenames) {
        // Empty when the name is absolute or leaves the folder; found in any case otherwise.
        const auto path = corekit::resolveCaseInsensitive(game.save_menu, name);
        // The resolved path is still checked, so a listed file that is gone or has the wrong
        // extension is dropped.
        if (!path.empty() && isRomFile(path.string(), game.emu_type))
            files.push_back(path.string());
    }
    // The folder scan runs only when no listed name survived, so stored names always take
    // priority.
    if (files.empty()) {
        for (const auto &path : corekit::listFiles(game.save_menu))
            if (isRomFile(path, game.emu_type))
                files.push_back(path);
    }
    if (game.emu_type == kPcPlatform && files.size() >= 2) {
        // stable_sort keeps the earlier order among equal scores. Example: setup.exe(3),
        // Start.bat(1), game.bat(2) sorts to Start.bat, game.bat, setup.exe; the front scores 1,
        // so only Start.bat is kept.
        std::stable_sort(files.begin(), files.end(),
                         [](const auto &a, const auto &b) { return pcLaunchScore(a) < pcLaunchScore(b); });
        if (pcLaunchScore(files.front()) <= 1)
            files.resize(1);
    }
    return files;
}

int GameUtil::pcLaunchScore(const std::string &path)
{
    // The name is lower-cased and the extension upper-cased, so the tests below ignore case.
    const std::string name = corekit::toLowerW(corekit::getFileName(path));
    const std::string ext = corekit::toUpper(corekit::getExtension(path));
    if (ext == "EXE" && name.find("flash") != std::string::npos)
        return 0;
    // Only whole names count: "run2.bat" falls through to 2.
    if (name == "run.bat" || name == "start.bat" || name == "launch.bat")
        return 1;
    if (ext == "BAT")
        return 2;
    return 3;
}

std::vector<std::string> GameUtil::filterRomFileNames(std::vector<std::string> paths, int64_t emuType)
{
    std::vector<std::string> names;
    // Only file names are kept; duplicates and input order are preserved.
    for (const auto &path : paths)
        if (isRomFile(path, emuType))
            names.push_back(corekit::getFileName(path));
    return names;
}

bool GameUtil::fillGameNames(db::Game &game)
{
    // An existing list is never overwritten, and a row with id 0 is left alone.
    if (!game.filenames.empty() || game.id == 0)
        return false;
    auto files = corekit::listFiles(game.save_menu);
    if (files.empty()) {
        SPDLOG_WARN("fillGameNames. menu {} is empty", game.save_menu);
        return false;
    }
    // Returns true even when no file in the folder matches, which leaves filenames empty.
    for (auto &name : filterRomFileNames(std::move(files), game.emu_type))
        game.filenames.push_back(std::move(name));
    return true;
}

std::string GameUtil::getDownloadFileName(const db::Game &game)
{
    // 123, 126 and 146 are the MAME, ARCADE and MAMEPlus rows of kPlatformFolders.
    const bool portalName = game.emu_type == 123 || game.emu_type == 126 || game.emu_type == 146;
    // The portal's name becomes a path: only a plain file name may stay inside the game folder.
    if (portalName && isPlainFileName(game.filename))
        return game.filename;
    // Example: id 42 gives "42.zip". This also applies on those three platforms when filename is
    // empty or contains a slash.
    return std::to_string(game.id) + ".zip";
}
