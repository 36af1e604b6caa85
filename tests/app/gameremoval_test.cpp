// Taking a game out of the library: which files go, wherever its row points.
#include "app/gameremoval.h"
#include "app/signalmgr.h"
#include "db/dbutil.h"
#include "tempenv.h"
#include "utils/appconfig.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <fstream>

namespace fs = std::filesystem;

namespace {

void touch(const fs::path &file)
{
    // Parent folders are made first so each listed file can be created at any depth.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(GameRemoval, FoldersGoWholeOnlyInsideTheGameFolderBelowThePlatformLevel)
{
    const fs::path root = lmtest::makeTempDir("removal");
    const fs::path games = root / "games";
    const fs::path other = root / "other";
    // The global appConfig points at this local config for the test and is cleared at the end; its
    // RomPath is the games folder the removal measures against.
    AppConfig config((root / "lumora.cfg").string());
    config.RomPath = games.string();
    appConfig = &config;
    DbUtil::setDbPath((root / "lumora.db").string());
    ASSERT_TRUE(DbUtil::init());
    SignalMgr hub;
    // Each removal is expected to emit gameRemoved once with the row's id.
    QSignalSpy removed(&hub, &SignalMgr::gameRemoved);

    const struct {
        const char *name;
        std::vector<fs::path> files;  // made before the removal
        fs::path folder;              // the row's folder
        std::vector<std::string> listed;
        std::vector<fs::path> gone, kept;
        // The cases show the rule: a folder goes whole only inside the games folder and below the
        // platform level (PS/5, LocalGame/GBA/0000001). A platform folder or the games folder
        // itself loses only the listed files, and a folder elsewhere, reached through dot-dot or a
        // link, loses only its listed files and goes only once emptied. Listed names that leave
        // the folder, directly or through a link, are left alone.
        fs::path link = {}, linkTarget = {}; // a link made before the removal
    } cases[] = {
        {"portal game", {games / "PS/5/a.cue", games / "PS/5/save/s.mcr"}, games / "PS/5", {"a.cue"},
         {games / "PS/5"}, {games / "PS"}},
        {"imported game", {games / "LocalGame/GBA/0000001/b.gba"}, games / "LocalGame/GBA/0000001", {"b.gba"},
         {games / "LocalGame/GBA/0000001"}, {games / "LocalGame/GBA"}},
        {"platform folder", {games / "PS/c.iso", games / "PS/7/d.iso"}, games / "PS", {"c.iso"},
         {games / "PS/c.iso"}, {games / "PS/7/d.iso"}},
        {"imported platform folder", {games / "LocalGame/FC/e.nes", games / "LocalGame/FC/f.nes"},
         games / "LocalGame/FC", {"e.nes"}, {games / "LocalGame/FC/e.nes"}, {games / "LocalGame/FC/f.nes"}},
        {"the game folder itself", {games / "g.iso", games / "PS/8/h.iso"}, games, {"g.iso"}, {games / "g.iso"},
         {games / "PS/8/h.iso"}},
        {"elsewhere", {other / "x/i.iso", other / "x/notes.txt"}, other / "x", {"i.iso", "missing.iso"},
         {other / "x/i.iso"}, {other / "x/notes.txt"}},
        {"elsewhere, emptied", {other / "y/j.iso"}, other / "y", {"j.iso"}, {other / "y"}, {other}},
        {"dot-dot out of the game folder", {other / "z/k.iso", other / "z/keep.txt"}, games / "PS/../../other/z",
         {"k.iso"}, {other / "z/k.iso"}, {other / "z/keep.txt"}},
        {"link in the game folder to elsewhere", {other / "w/l.iso", other / "w/keep.txt"}, games / "PS/9", {"l.iso"},
         {other / "w/l.iso"}, {other / "w/keep.txt", games / "PS/9"}, games / "PS/9", other / "w"},
        {"listed names that leave the folder", {other / "v/m.iso", other / "secret.txt", other / "u/n.bin"},
         other / "v", {"../secret.txt", "/etc/hostname", "sub/n.bin", "m.iso"}, {other / "v/m.iso"},
         {other / "secret.txt", other / "u/n.bin", other / "v/sub"}, other / "v/sub", other / "u"},
        {"no folder on disk", {}, games / "PS/404", {"o.iso"}, {}, {games}},
    };
    int64_t id = 1000000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &file : c.files)
            touch(file);
        if (!c.link.empty()) {
            fs::create_directories(c.link.parent_path());
            fs::create_directory_symlink(c.linkTarget, c.link);
        }
        db::Game row;
        row.id = ++id;
        row.installed = true;
        row.save_menu = c.folder.string();
        row.filenames = c.listed;
        ASSERT_TRUE(DbUtil::replace(row));
        GameRemoval::removeGame(row);
        for (const auto &path : c.gone)
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
        for (const auto &path : c.kept)
            EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
        db::Game left;
        // The row is removed in every case, even when no folder exists on disk.
        EXPECT_FALSE(DbUtil::getById(id, left)); // the row goes in every case
        ASSERT_FALSE(removed.isEmpty());
        EXPECT_EQ(removed.takeFirst().at(0).toLongLong(), id);
    }
    // Cleared so that later code does not see a pointer to this local once it is destroyed.
    appConfig = nullptr;
}

// A library stored under HOME before such folders were refused: removing a game whose row names a
// folder two levels below it takes only the game's listed files, never the folder whole.
TEST(GameRemoval, RemovalBelowAProtectedFolderTakesOnlyTheListedFiles)
{
    const fs::path home = std::getenv("HOME");
    const fs::path folder = home / "Documents/work";
    fs::create_directories(folder);
    std::ofstream(folder / "game.iso") << "x";
    std::ofstream(folder / "thesis.odt") << "x";
    db::Game row;
    row.id = 1000001;
    row.save_menu = folder.string();
    row.filenames = {"game.iso"};
    // A folder two levels below home, with home passed as the games folder, is not one to remove
    // whole.
    EXPECT_FALSE(GameRemoval::isRemovableGameFolder(folder.string(), home.string()));
    // The call still succeeds, but only the listed game.iso is deleted and the other file in the
    // folder stays.
    EXPECT_TRUE(GameRemoval::removeGameFiles(row, home.string()));
    EXPECT_FALSE(fs::exists(folder / "game.iso"));
    EXPECT_TRUE(fs::exists(folder / "thesis.odt"));
}

} // namespace
