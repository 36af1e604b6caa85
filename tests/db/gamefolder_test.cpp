// Which folders may hold the games, and what the library keeps in the data folder.
#include "db/dbutil.h"
#include "db/gamefolder.h"
#include "db/rows.h"
#include "dbfixture.h"
#include "tempenv.h"
#include "unreadablelibrary.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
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
    // setDataFolderPaths fills dataFolderPath, tmpFolderPath and cacheFolderPath, which the cases
    // below use.
    setDataFolderPaths(data.string());
    fs::create_directories(tmpFolderPath);
    fs::create_directories(cacheFolderPath);
    // The links lead to home, to tmp and from the data folder to elsewhere. prepare must resolve
    // links before judging a folder.
    fs::create_directory_symlink(home, root / "home-link");
    fs::create_directory_symlink(tmpFolderPath, root / "tmp-link");
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", data / "out-link");
    // plain is a file, so no folder can be made below it.
    std::ofstream(root / "plain") << "x";
    fs::create_directories(root / "no-platforms");
    // A file named LocalGame blocks LocalGame/PS, so the folder exists but fails as NotWritable.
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
        // The message calls prepare again only to print the name of the verdict it got.
        EXPECT_EQ(GameFolder::prepare(c.folder), c.verdict) << GameFolder::name(GameFolder::prepare(c.folder));
        if (c.verdict == Verdict::Usable) {
            // A Usable verdict also makes the per-platform folder LocalGame/PS below the game
            // folder.
            EXPECT_TRUE(fs::is_directory(fs::path(c.folder) / "LocalGame/PS"));
        }
    }
    // Nothing is made below a refused folder.
    EXPECT_FALSE(fs::exists(home / "LocalGame"));
    EXPECT_FALSE(fs::exists(tmpFolderPath + "/LocalGame"));
    EXPECT_FALSE(fs::exists(dataFolderPath + "/Emulator"));
    // inspect only reports. A missing folder gives Missing and is not created.
    EXPECT_EQ(GameFolder::inspect((root / "missing").string()), Verdict::Missing);
    EXPECT_FALSE(fs::exists(root / "missing"));
}

// A game's own folder ("<game folder>/<platform>/<id>") made while a refused game folder was stored.
TEST(GameFolder, AGameFolderMadeInARefusedPlaceIsKnownByItsGameFolder)
{
    const fs::path home = std::getenv("HOME");
    const fs::path root = lmtest::makeTempDir("made");
    setDataFolderPaths((root / "data").string());
    fs::create_directories(tmpFolderPath);
    fs::create_directory_symlink(tmpFolderPath, root / "tmp-link");
    // A folder ending in a platform and the game id is judged by the game folder above it. Any
    // other path is judged itself, as the two "not named after the game" cases show.
    const struct {
        const char *name;
        std::string folder;
        bool refused;
    } cases[] = {
        {"in the data folder's tmp", tmpFolderPath + "/PSP/1000001", true},
        {"in tmp through a link", (root / "tmp-link/PSP/1000001").string(), true},
        {"in the home folder", (home / "PSP/1000001").string(), true},
        {"in the home folder, a trailing slash", (home / "PSP/1000001/").string(), true},
        {"in the root folder", "/PSP/1000001", true},
        {"in a folder below home", (home / "Games/PSP/1000001").string(), false},
        {"elsewhere", (root / "Games/PSP/1000001").string(), false},
        {"not named after the game, below home", (home / "Documents/work").string(), false},
        {"not named after the game, in the data folder", (root / "data/Emulator/x").string(), true},
        {"no folder", "", false},
    };
    // 1000001 is the id the "<platform>/<id>" tail is matched against.
    for (const auto &c : cases)
        EXPECT_EQ(GameFolder::madeInRefusedFolder(c.folder, 1000001), c.refused) << c.name;
}

// "tmp" (emptied at every start) or "cache" (by the cache-clearing shortcut) is kept whole while the
// library keeps files in it: the game folder, a library game's folder or the folder of a game whose
// download task is stored; and when the library cannot be read. Anything else goes as before.
class LibraryInTmp : public DbTest {
protected:
    // Each test gets initialised tables, a data folder with tmp inside a fresh temp root, and the
    // global appConfig pointing at a config whose RomPath is Good.
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(DbUtil::init());
        root = lmtest::makeTempDir("held");
        setDataFolderPaths((root / "data").string());
        fs::create_directories(tmpFolderPath);
        config = std::make_unique<AppConfig>((root / "lumora.cfg").string());
        config->RomPath = (root / "Good").string();
        appConfig = config.get();
    }
    // appConfig is cleared here, before the fixture's config member is destroyed, so the global
    // never points at a freed config.
    void TearDown() override { appConfig = nullptr; }
    // Stores a game whose save_menu is folder. With task set, it also stores a DownloadTask with
    // the same id and tid.
    void game(int64_t id, const fs::path &folder, bool installed, bool task = false)
    {
        db::Game g;
        g.id = id;
        g.save_menu = folder.string();
        g.installed = installed;
        ASSERT_TRUE(DbUtil::replace(g));
        if (task) {
            db::DownloadTask t;
            t.id = id;
            t.item_type = 1;
            t.tid = static_cast<int32_t>(id);
            ASSERT_TRUE(DbUtil::replace(t));
        }
    }
    fs::path root;
    std::unique_ptr<AppConfig> config;
};

TEST_F(LibraryInTmp, TheFolderIsKeptWhileTheLibraryKeepsFilesInIt)
{
    const fs::path tmp = tmpFolderPath;
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(tmp, root / "elsewhere/link");
    const struct {
        const char *name;
        std::function<void()> arrange;
        // why is the reason text expected in the log line. An empty why means tmp is emptied with
        // nothing logged.
        std::string why; // the log line's reason; empty: emptied
    } cases[] = {
        {"the game folder inside", [&] { config->RomPath = (tmp / "Games").string(); },
         "the game folder \"" + (tmp / "Games").string() + "\" lies inside it"},
        {"a library game inside", [&] { game(1, tmp / "DC/2006", true); },
         "the folder of a game \"" + (tmp / "DC/2006").string() + "\" lies inside it"},
        {"a game with a stored task inside", [&] { game(2, tmp / "DC/2007", false, true); },
         "the folder of a game \"" + (tmp / "DC/2007").string() + "\" lies inside it"},
        {"a library game inside through a link", [&] { game(3, root / "elsewhere/link/DC/2008", true); },
         "the folder of a game \"" + (root / "elsewhere/link/DC/2008").string() + "\" lies inside it"},
        {"a library game inside through dot-dot", [&] { game(4, root / "Good/../data/tmp/DC/2009/", true); },
         "the folder of a game \"" + (root / "Good/../data/tmp/DC/2009/").string() + "\" lies inside it"},
        {"a game neither in the library nor in a stored task", [&] { game(5, tmp / "DC/2010", false); }, ""},
        {"games elsewhere, one beside tmp with a longer name",
         [&] {
             game(6, root / "Good/DC/2011", true);
             game(7, root / "data/tmp2/DC/2012", true, true);
         },
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables, RomPath at Good, a DC folder and left.bin in tmp.
        ASSERT_TRUE(DbUtil::removeAll<db::Game>() && DbUtil::removeAll<db::DownloadTask>());
        config->RomPath = (root / "Good").string();
        fs::create_directories(tmp / "DC");
        std::ofstream(tmp / "left.bin") << "x";
        c.arrange();
        const size_t before = logLines().size();
        // It returns true when tmp was emptied. The presence of left.bin shows which happened, and
        // tmp itself always remains.
        EXPECT_EQ(GameFolder::clearUnlessHoldingGames(tmp), c.why.empty());
        EXPECT_EQ(fs::exists(tmp / "left.bin"), !c.why.empty());
        EXPECT_TRUE(fs::is_directory(tmp));
        const auto lines = logLines();
        // There is exactly one new warning naming tmp and the reason, or no new line when tmp was
        // emptied.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + std::ptrdiff_t(before), lines.end()),
                  c.why.empty() ? std::vector<std::string>{}
                                : std::vector<std::string>{"warning " + tmp.string() + " not emptied: " + c.why});
    }
    // An empty folder has nothing to lose: the library is not read for it.
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    // The game's folder does not exist in the empty tmp, and the library is not read, so clearing
    // still returns true.
    game(8, tmp / "DC/2013", true);
    EXPECT_TRUE(GameFolder::clearUnlessHoldingGames(tmp));
}

TEST_F(LibraryInTmp, ALibraryThatCannotBeReadKeepsTheFolder)
{
    std::ofstream(tmpFolderPath + "/left.bin") << "x";
    // Each way in kUnreadableWays must keep tmp and its file.
    for (const lmtest::Unreadable how : lmtest::kUnreadableWays) {
        SCOPED_TRACE(lmtest::unreadableName(how));
        const lmtest::UnreadableLibrary unreadable(how);
        EXPECT_FALSE(GameFolder::clearUnlessHoldingGames(tmpFolderPath));
        EXPECT_TRUE(fs::exists(tmpFolderPath + "/left.bin"));
    }
    // Only the last case's line is checked. Each way logs the same reason.
    EXPECT_EQ(logLines().back(), "warning " + tmpFolderPath + " not emptied: the library could not be read");
}

} // namespace
