// GameUtil::importGame: ids, folders, copy or move, files already in place, and failures.
#include "db/gameutil.h"
#include "commalocale.h"
#include "dbfixture.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"
#include "utils/handler.h"

#include <QString>

#include <fstream>

namespace {

namespace fs = std::filesystem;

class ImportTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(DbUtil::init());
        root = lmtest::makeTempDir("import");
        config = std::make_unique<AppConfig>((root / "lumora.cfg").string());
        // config owns the AppConfig while the global appConfig only points at it, so TearDown must
        // null the global before the fixture, and with it config, is destroyed.
        config->RomPath = (root / "roms").string();
        appConfig = config.get();
        handlerInstance = &handler;
        // Each toast is recorded as "<type> <text>", so a test can compare whole lines such as "3
        // 复制文件失败"; the lambda captures this, which is why TearDown clears the presenter first.
        AppUtil2::setToastPresenter([this](int type, QObject *, const QString &text, int) {
            toasts.push_back(std::to_string(type) + " " + text.toStdString());
        });
    }

    void TearDown() override
    {
        AppUtil2::setToastPresenter(nullptr);
        handlerInstance = nullptr;
        appConfig = nullptr;
    }

    // Builds a path inside roms/LocalGame, the area that imports copy into; local("PS/0000001") is
    // root/roms/LocalGame/PS/0000001.
    std::string local(const std::string &rest) const { return (root / "roms/LocalGame" / rest).string(); }

    // Creates the parent folders and a file of bytes 'x' characters (4 by default), and returns
    // its path as a string for importGame's list.
    static std::string make(const fs::path &path, size_t bytes = 4)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << std::string(bytes, 'x');
        return path.string();
    }

    static std::string content(const fs::path &path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
    std::unique_ptr<AppConfig> config;
    Handler handler;
    std::vector<std::string> toasts;
};

// 1572864 bytes is 1.5 × 1048576, so the size text is "1.50"; with a comma decimal locale active
// it must still use a point.
TEST_F(ImportTest, SizeTextKeepsItsPointUnderACommaLocale)
{
    lmtest::CommaDecimalLocale comma;
    ASSERT_TRUE(comma.active());
    ASSERT_TRUE(GameUtil::importGame({make(root / "src/Game.iso", 1572864)}, 119, 0));
    db::Game game;
    ASSERT_TRUE(DbUtil::getById(1, game));
    EXPECT_EQ(game.size, "1.50");
}

TEST_F(ImportTest, FirstImportCopiesIntoANewLocalFolder)
{
    const std::string iso = make(root / "src/Game One.iso", 1572864);
    const std::string cue = make(root / "src/Game One.cue");
    // The list holds a disc image, a cue sheet and a path that does not exist: the missing one is
    // skipped without a toast, and the cue sheet is copied but not listed.
    ASSERT_TRUE(GameUtil::importGame({iso, cue, (root / "src/missing.iso").string()}, 119, 0));

    db::Game game;
    ASSERT_TRUE(DbUtil::getById(1, game));
    // The game folder is LocalGame/<platform folder>/<id padded to seven digits>: type 119 lands
    // in PS and, below, 125 in FC.
    EXPECT_EQ(game.save_menu, local("PS/0000001"));
    EXPECT_EQ(game.filenames, std::vector<std::string>{"Game One.iso"}); // CUE is no PS ROM
    EXPECT_EQ(game.name, "Game One");
    EXPECT_EQ(game.size, "1.50");
    EXPECT_EQ(game.icon, ":/icon/lumora.png");
    EXPECT_EQ(game.emu_type, 119);
    EXPECT_EQ(game.type, 2);
    EXPECT_TRUE(game.installed);
    EXPECT_EQ(game.lang, 0);
    EXPECT_GT(game.update_time, 1700000000);
    EXPECT_TRUE(fs::exists(local("PS/0000001/Game One.cue")));
    EXPECT_TRUE(fs::exists(iso)); // copied, not moved
    EXPECT_TRUE(toasts.empty());

    // Id 0 again takes the next free id, here 2, since row 1 now exists.
    ASSERT_TRUE(GameUtil::importGame({make(root / "src/b.nes")}, 125, 0));
    EXPECT_TRUE(fs::exists(local("FC/0000002/b.nes")));
}

// A source already inside the LocalGame area is moved rather than copied, and the given id 42
// names the folder 0000042.
TEST_F(ImportTest, SourceInsideLocalFolderIsMoved)
{
    const std::string source = make(local("incoming/a.nes"));
    ASSERT_TRUE(GameUtil::importGame({source}, 125, 42));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_TRUE(fs::exists(local("FC/0000042/a.nes")));
}

// Importing a file onto itself must not truncate it: each of the three spellings leaves the 10
// bytes intact, lists only "g.iso", and leaves the link a link.
TEST_F(ImportTest, FileAlreadyInPlaceIsKeptAndListed)
{
    const std::string target = make(local("PS/0000003/g.iso"), 10);
    // The target itself, another spelling of it, and a link to it elsewhere in the import area.
    const std::string link = local("links/g.iso");
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink(target, link);
    const std::vector<std::vector<std::string>> inputs = {
        {target}, {local("PS/./0000003/../0000003/g.iso")}, {link}};
    for (const auto &paths : inputs) {
        ASSERT_TRUE(GameUtil::importGame(paths, 119, 3)) << paths[0];
        EXPECT_EQ(content(target), std::string(10, 'x'));
        db::Game game;
        ASSERT_TRUE(DbUtil::getById(3, game));
        EXPECT_EQ(game.filenames, std::vector<std::string>{"g.iso"});
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(toasts.empty());
}

TEST_F(ImportTest, RefusalsWriteNoRow)
{
    const struct {
        const char *name;
        std::vector<std::string> paths;
        int emuType;
        const char *toast;
    } cases[] = {
        {"NoMatchingFile", {make(root / "src/readme.txt")}, 119, "3 不存在游戏文件"},
        {"SameNameTwice", {make(root / "a/x.iso"), make(root / "b/X.ISO")}, 119, "3 复制文件失败"},
    };
    for (const auto &c : cases) {
        // Cleared per case so that each case's toast list is compared on its own.
        toasts.clear();
        EXPECT_FALSE(GameUtil::importGame(c.paths, c.emuType, 0)) << c.name;
        EXPECT_EQ(toasts, std::vector<std::string>{c.toast}) << c.name;
    }
    EXPECT_EQ(query("SELECT count(*) FROM Game"), "0");
    EXPECT_FALSE(fs::exists(local("PS")));
}

TEST_F(ImportTest, FailedCopyWritesNoRow)
{
    // A plain file named PS stands where the platform folder must be created, so the copy fails
    // after the checks pass and the import stores no row.
    make(local("PS")); // a file where the platform folder belongs: the copy cannot be made
    EXPECT_FALSE(GameUtil::importGame({make(root / "src/a.iso")}, 119, 0));
    EXPECT_EQ(toasts, std::vector<std::string>{"3 复制文件失败"});
    EXPECT_EQ(query("SELECT count(*) FROM Game"), "0");
}

// With a row already at id 999999 the import finds no id to give, shows its limit toast, and the
// table keeps only that one row.
TEST_F(ImportTest, NoLocalIdLeft)
{
    db::Game last;
    last.id = 999999;
    ASSERT_TRUE(DbUtil::replace(last));
    EXPECT_FALSE(GameUtil::importGame({make(root / "src/a.iso")}, 119, 0));
    EXPECT_EQ(toasts, std::vector<std::string>{"3 本地游戏数量已达上限"});
    EXPECT_EQ(query("SELECT count(*) FROM Game"), "1");
}

// Dropping the table makes the row write fail after the source has been moved into the game
// folder; the source must be back at its original path afterwards.
TEST_F(ImportTest, FailedWriteKeepsMovedSource)
{
    const std::string source = make(local("incoming/a.nes"));
    sql("DROP TABLE Game");
    EXPECT_FALSE(GameUtil::importGame({source}, 125, 7));
    EXPECT_TRUE(fs::exists(source));
}

} // namespace
