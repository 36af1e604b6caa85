// Which folders may hold the games, and the removal of a game below a folder that may not.
#include "app/gamefolder.h"
#include "app/gameremoval.h"
#include "db/rows.h"
#include "tempenv.h"
#include "utils/apppaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using GameFolder::Verdict;

namespace {

// The data folder's inside is refused as well: "tmp" is emptied at every start and "cache" when the
// cache is cleared, with the library in them.
TEST(GameFolder, RootHomeTheDataFolderItsInsideAndTheirParentsAreRefused)
{
    const fs::path home = std::getenv("HOME");
    const fs::path root = lmtest::makeTempDir("folders");
    const fs::path data = home / ".local/share/Lumora";
    setDataFolderPaths(data.string());
    fs::create_directories(tmpFolderPath);
    fs::create_directories(cacheFolderPath);
    fs::create_directory_symlink(home, root / "home-link");
    fs::create_directory_symlink(tmpFolderPath, root / "tmp-link");
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", data / "out-link");
    std::ofstream(root / "plain") << "x";
    fs::create_directories(root / "no-platforms");
    std::ofstream(root / "no-platforms/LocalGame") << "x"; // the per-platform folders cannot be made

    const struct {
        const char *name;
        std::string folder;
        Verdict verdict;
    } cases[] = {
        {"root", "/", Verdict::Protected},
        {"home", home.string(), Verdict::Protected},
        {"home with a trailing slash", home.string() + "/", Verdict::Protected},
        {"home through dot-dot", (home / "Games/..").string(), Verdict::Protected},
        {"home through a link", (root / "home-link").string(), Verdict::Protected},
        {"above home", home.parent_path().string(), Verdict::Protected},
        {"the data folder", dataFolderPath, Verdict::Protected},
        {"above the data folder", (home / ".local/share").string(), Verdict::Protected},
        {"the data folder's tmp", tmpFolderPath, Verdict::Protected},
        {"the data folder's cache", cacheFolderPath + "/", Verdict::Protected},
        {"deep inside the data folder, not made yet", dataFolderPath + "/Emulator/PS/games", Verdict::Protected},
        {"into the data folder through dot-dot", (home / "Games/../.local/share/Lumora/games").string(),
         Verdict::Protected},
        {"a link into the data folder", (root / "tmp-link").string(), Verdict::Protected},
        {"below a link into the data folder", (root / "tmp-link/games").string(), Verdict::Protected},
        {"empty", "", Verdict::NotAbsolute},
        {"relative", "Games", Verdict::NotAbsolute},
        {"below a plain file", (root / "plain/Games").string(), Verdict::CannotCreate},
        {"no room for the platform folders", (root / "no-platforms").string(), Verdict::NotWritable},
        {"below home", (home / "Games").string(), Verdict::Usable},
        {"beside the data folder, its name longer", dataFolderPath + "2", Verdict::Usable},
        {"a link in the data folder to elsewhere", (data / "out-link").string(), Verdict::Usable},
        {"elsewhere, made with its parents", (root / "a/b/Games").string(), Verdict::Usable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GameFolder::prepare(c.folder), c.verdict) << GameFolder::name(GameFolder::prepare(c.folder));
        if (c.verdict == Verdict::Usable) {
            EXPECT_TRUE(fs::is_directory(fs::path(c.folder) / "LocalGame/PS"));
        }
    }
    // Nothing is made below a refused folder.
    EXPECT_FALSE(fs::exists(home / "LocalGame"));
    EXPECT_FALSE(fs::exists(tmpFolderPath + "/LocalGame"));
    EXPECT_FALSE(fs::exists(dataFolderPath + "/Emulator"));
    EXPECT_EQ(GameFolder::inspect((root / "missing").string()), Verdict::Missing);
    EXPECT_FALSE(fs::exists(root / "missing"));
}

// A library stored under HOME before such folders were refused: removing a game whose row names a
// folder two levels below it takes only the game's listed files, never the folder whole.
TEST(GameFolder, RemovalBelowAProtectedFolderTakesOnlyTheListedFiles)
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
    EXPECT_FALSE(GameRemoval::isRemovableGameFolder(folder.string(), home.string()));
    EXPECT_TRUE(GameRemoval::removeGameFiles(row, home.string()));
    EXPECT_FALSE(fs::exists(folder / "game.iso"));
    EXPECT_TRUE(fs::exists(folder / "thesis.odt"));
}

} // namespace
