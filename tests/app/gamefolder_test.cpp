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

TEST(GameFolder, RootHomeAndDataFolderAndTheirParentsAreRefused)
{
    const fs::path home = std::getenv("HOME");
    const fs::path root = lmtest::makeTempDir("folders");
    setDataFolderPaths((home / ".local/share/Lumora").string());
    fs::create_directories(dataFolderPath);
    fs::create_directory_symlink(home, root / "home-link");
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
        {"empty", "", Verdict::NotAbsolute},
        {"relative", "Games", Verdict::NotAbsolute},
        {"below a plain file", (root / "plain/Games").string(), Verdict::CannotCreate},
        {"no room for the platform folders", (root / "no-platforms").string(), Verdict::NotWritable},
        {"below home", (home / "Games").string(), Verdict::Usable},
        {"inside the data folder", dataFolderPath + "/games", Verdict::Usable},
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
