// The library slots over a temporary library: the list the page sees, renaming, removing,
// importing through the choosers and opening a game's folder.
#include "eventwait.h"
#include "app/dialogseams.h"
#include "app/gamefolder.h"
#include "app/librarytidy.h"
#include "app/signalmgr.h"
#include "bridgefixture.h"
#include "stubwindow.h"
#include "unreadablelibrary.h"
#include "urlrecorder.h"
#include "db/gameutil.h"
#include "web/bridgejson.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

using nlohmann::json;

// Helpers over the fixture's temporary library; each answer is awaited through a signal spy,
// because the slots may answer from the pool.
class LibraryTest : public BridgeTest {
protected:
    // Stores an installed or uninstalled row: ids below 1000000 get type 2, others type 1, as the
    // expected lists show (7 is type 2, 2000000 type 1). The folder goes into save_menu and the
    // files are names relative to it.
    db::Game addGame(int64_t id, const std::string &name, int emuType, bool installed, const fs::path &folder = {},
                     std::vector<std::string> files = {})
    {
        db::Game row;
        row.id = id;
        row.name = name;
        row.icon = "/i/" + std::to_string(id) + ".png";
        row.size = "12M";
        row.emu_type = emuType;
        row.type = id < 1000000 ? 2 : 1;
        row.installed = installed;
        row.lang = 1;
        row.save_menu = folder.string();
        row.filenames = std::move(files);
        EXPECT_TRUE(DbUtil::replace(row));
        return row;
    }
    static void touch(const fs::path &file)
    {
        // Creates the parent folders first, so any depth of path can be touched.
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "rom";
    }
    // The next myGamesLoaded after the call.
    QString listAfter(const std::function<void()> &call)
    {
        QSignalSpy loaded(bridge.get(), &AppBridge::myGamesLoaded);
        call();
        if (!loaded.wait(10000) && loaded.isEmpty())
            return "<none>";
        return loaded.at(0).at(0).toString();
    }
    bool gameExists(int64_t id)
    {
        db::Game row;
        return DbUtil::getById(id, row);
    }
    static db::Game libraryRow(int64_t id)
    {
        db::Game row;
        DbUtil::getById(id, row);
        return row;
    }
    // The answer to loadMyGameChanges for a copy at `revision`; null when none came.
    json changesAfter(int revision)
    {
        // Same pattern as listAfter; a null json means no answer came within ten seconds.
        QSignalSpy answered(bridge.get(), &AppBridge::myGameChanges);
        bridge->loadMyGameChanges(revision);
        if (!answered.wait(10000) && answered.isEmpty())
            return nullptr;
        return json::parse(answered.at(0).at(0).toString().toStdString());
    }
    static std::vector<int64_t> ids(const json &list)
    {
        std::vector<int64_t> out;
        for (const json &entry : list)
            out.push_back(entry.is_object() ? entry.at("id").get<int64_t>() : entry.get<int64_t>());
        return out;
    }
};

TEST_F(LibraryTest, MyGamesListsTheInstalledRowsInIdOrder)
{
    // An empty library and one with only an uninstalled row both answer "[]".
    EXPECT_EQ(listAfter([&] { bridge->loadMyGames(); }), "[]");
    addGame(2000001, "未装", 119, false);
    EXPECT_EQ(listAfter([&] { bridge->loadMyGames(); }), "[]");
    addGame(2000000, "晶石传说", 146, true);
    addGame(7, "Local", 999, true); // a platform outside the table has no folder name
    // Installed rows only, in id order: 7 before 2000000, and platform 999 gets an empty emuName.
    EXPECT_EQ(listAfter([&] { bridge->loadMyGames(); }),
              QString::fromUtf8(R"([{"emuName":"","emuType":999,"icon":"/i/7.png","id":7,"lang":1,"name":"Local",)"
                                R"("size":"12M","type":2},{"emuName":"MAMEPlus","emuType":146,"icon":"/i/2000000.png",)"
                                R"("id":2000000,"lang":1,"name":"晶石传说","size":"12M","type":1}])"));
}

TEST_F(LibraryTest, ChangesSendOnlyWhatTheCopyOfTheRevisionLacks)
{
    addGame(3, "Three", 120, true);
    addGame(2000000, "Portal", 119, true);
    addGame(5, "Hidden", 120, false);

    // A page without a copy gets everything, in list order.
    json a = changesAfter(0);
    // Revision 0 stands for a page without a copy: a full answer with every installed row, the
    // hidden row 5 left out.
    EXPECT_TRUE(a["full"].get<bool>());
    EXPECT_EQ(ids(a["games"]), (std::vector<int64_t>{3, 2000000}));
    EXPECT_EQ(a["games"][0], json::parse(BridgeJson::text(BridgeJson::myGame(libraryRow(3))).toStdString()));
    const int first = a["revision"].get<int>();

    // Nothing changed: nothing sent, the same revision.
    json same = changesAfter(first);
    // Unchanged: "since" and "revision" are both the page's revision and both lists are empty.
    EXPECT_EQ(same, (json{{"full", false}, {"games", json::array()}, {"removed", json::array()}, {"revision", first},
                          {"since", first}}));

    // A new name, a removal, a game that turns installed and a new one.
    bridge->renameMyGame(3, "Drei");
    // The rename is awaited through the row itself before the next changes are made.
    LM_TRY_TRUE(libraryRow(3).name == "Drei");
    ASSERT_TRUE(DbUtil::remove<db::Game>(2000000));
    // Replacing row 5 with installed=true makes it appear in "games" as if new.
    addGame(5, "Hidden", 120, true);
    addGame(4, "Four", 121, true);
    json delta = changesAfter(first);
    EXPECT_FALSE(delta["full"].get<bool>());
    // Changed and added rows come in id order, whatever order the changes were made in.
    EXPECT_EQ(ids(delta["games"]), (std::vector<int64_t>{3, 4, 5}));
    EXPECT_EQ(delta["games"][0]["name"], "Drei");
    EXPECT_EQ(delta["removed"], json::array({2000000}));
    // Several changes between two answers still raise the revision by one.
    EXPECT_EQ(delta["revision"].get<int>(), first + 1);

    // A copy of another revision (a page loaded afresh, an answer it missed) gets everything.
    json stale = changesAfter(first);
    EXPECT_TRUE(stale["full"].get<bool>());
    EXPECT_EQ(ids(stale["games"]), (std::vector<int64_t>{3, 4, 5}));
}

// A page that holds the last answer learns of every kind of change of the library; while nothing
// changes it is told so without a read of the rows (the database lock is held meanwhile, so a
// read could not finish).
TEST_F(LibraryTest, EveryKindOfChangeIsSeenAndNoChangeReadsNoRows)
{
    const auto localGame = [&](int64_t id) {
        char folder[16];
        // Seven-digit zero-padded folder names, e.g. id 4 gives "0000004", the folder the tidy
        // case removes its file from.
        std::snprintf(folder, sizeof folder, "%07lld", static_cast<long long>(id));
        const fs::path dir = romPath / "LocalGame" / "FC" / folder;
        touch(dir / "game.nes");
        return addGame(id, "Game " + std::to_string(id), 125, true, dir, {"game.nes"});
    };
    struct Case {
        const char *name;
        std::function<void()> change;
        std::vector<int64_t> games, removed;
    };
    // Each case: one kind of change, then the ids expected in "games" and in "removed".
    const Case cases[] = {
        {"a new name", [&] { bridge->renameMyGame(3, "Drei"); }, {3}, {}},
        {"a removal", [&] { bridge->removeMyGame(4); }, {}, {4}},
        {"every row removed", [] { DbUtil::removeAll<db::Game>(); }, {}, {3, 4}},
        {"an import",
         [&] {
             touch(romPath / "in" / "new.nes");
             // The case expects this import to add one row, id 5, next to 3 and 4.
             ASSERT_TRUE(GameUtil::importGame({(romPath / "in" / "new.nes").string()}, 125, 0));
         },
         {5},
         {}},
        {"the folder scan's transaction",
         [&] {
             db::Game renamed = libraryRow(4);
             renamed.name = "Vier";
             // Row 3 is written back unchanged and row 4 renamed, so only 4 counts as changed.
             ASSERT_TRUE(DbUtil::replaceAllGames({libraryRow(3), renamed}));
         },
         {4},
         {}},
        {"the library tidy",
         [&] {
             fs::remove(romPath / "LocalGame" / "FC" / "0000004" / "game.nes");
             // With its only file gone, the tidy drops row 4 and reports it.
             EXPECT_EQ(LibraryTidy::run(), std::vector<int64_t>{4});
         },
         {},
         {4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same two rows and folders, so the revision taken below is
        // fresh for each.
        DbUtil::removeAll<db::Game>();
        fs::remove_all(romPath / "LocalGame");
        localGame(3);
        localGame(4);
        const json whole = changesAfter(0);
        ASSERT_TRUE(whole.is_object());
        ASSERT_EQ(ids(whole["games"]), (std::vector<int64_t>{3, 4}));
        const int copy = whole["revision"].get<int>();
        {
            // The database lock is held: the unchanged answer must come without reading rows,
            // since a read would block until the wait times out and changesAfter returns null.
            std::lock_guard held(DbUtil::getMutex());
            EXPECT_EQ(changesAfter(copy), (json{{"full", false}, {"games", json::array()}, {"removed", json::array()},
                                                {"revision", copy}, {"since", copy}}));
        }
        c.change();
        const json delta = changesAfter(copy);
        ASSERT_TRUE(delta.is_object());
        EXPECT_FALSE(delta["full"].get<bool>());
        EXPECT_EQ(ids(delta["games"]), c.games);
        std::vector<int64_t> removed = ids(delta["removed"]);
        // The order of removed ids is not part of the contract, so it is sorted before comparing.
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(delta["revision"].get<int>(), copy + 1);
    }
}

// A library that cannot be read is answered as a failure: an empty list would make the page show
// an empty library or take every game for removed. What the page was sent is kept, so the first
// answer once the library reads again says only what changed.
TEST_F(LibraryTest, AFailedReadIsAnsweredAsAFailure)
{
    // Each way the library can be unreadable is tried against a library that has moved since the
    // page's copy.
    for (const lmtest::Unreadable how : lmtest::kUnreadableWays) {
        SCOPED_TRACE(lmtest::unreadableName(how));
        const size_t logged = log.matching("db.getAll error").size();
        DbUtil::removeAll<db::Game>();
        addGame(3, "Three", 120, true);
        addGame(4, "Four", 120, true);
        const json whole = changesAfter(0);
        ASSERT_TRUE(whole.is_object());
        const int copy = whole["revision"].get<int>();
        // Row 4 goes while the library still reads, so the revision copy is now behind and every
        // answer below must read.
        ASSERT_TRUE(DbUtil::remove<db::Game>(4)); // the library moved: an answer has to read it
        {
            lmtest::UnreadableLibrary broken(how);
            // A full list, a delta from the copy and a page without a copy: each must fail instead
            // of sending an empty list.
            const std::function<void()> asks[] = {
                [&] { bridge->loadMyGames(); },
                [&] { bridge->loadMyGameChanges(copy); },
                [&] { bridge->loadMyGameChanges(0); },
            };
            for (const auto &ask : asks) {
                QSignalSpy failed(bridge.get(), &AppBridge::failed);
                QSignalSpy loaded(bridge.get(), &AppBridge::myGamesLoaded);
                QSignalSpy changed(bridge.get(), &AppBridge::myGameChanges);
                ask();
                // Waits for any answer at all, then demands that it was the failure and nothing
                // else.
                LM_TRY_TRUE(failed.count() + loaded.count() + changed.count() > 0);
                EXPECT_EQ(loaded.count() + changed.count(), 0);
                ASSERT_EQ(failed.count(), 1);
                EXPECT_EQ(failed.at(0).at(0).toString(), QString::fromUtf8("读取游戏库失败"));
            }
        }
        // One "db.getAll error" log line for each of the three asks.
        EXPECT_EQ(log.matching("db.getAll error").size(), logged + 3);
        // Once the library reads again, the delta still starts from the copy: the failures neither
        // advanced the revision nor lost what the page was sent, so only 4's removal is reported.
        const json delta = changesAfter(copy);
        ASSERT_TRUE(delta.is_object());
        EXPECT_FALSE(delta["full"].get<bool>());
        EXPECT_EQ(ids(delta["games"]), std::vector<int64_t>{});
        EXPECT_EQ(ids(delta["removed"]), std::vector<int64_t>{4});
        EXPECT_EQ(delta["revision"].get<int>(), copy + 1);
    }
    // Lang 2 picks the English text of the same failure.
    appConfig->Lang = 2;
    lmtest::UnreadableLibrary broken(lmtest::Unreadable::NotADatabase);
    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    bridge->loadMyGames();
    LM_TRY_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Failed to read the game library");
}

TEST_F(LibraryTest, RenameStoresTheTrimmedNameOrRefuses)
{
    addGame(2000000, "Old", 119, true);
    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    // Spaces and the tab around the name are stripped before storing.
    const QString list = listAfter([&] { bridge->renameMyGame(2000000, QString::fromUtf8("  新名字 \t")); });
    EXPECT_TRUE(list.contains(QString::fromUtf8(R"("name":"新名字")"))) << list.toStdString();
    const struct {
        int lang, id;
        const char *name, *message;
    } refusals[] = {
        {1, 2000000, "   ", "游戏名称不能为空"}, {2, 2000000, "", "Game name cannot be empty"},
        {1, 404, "Foo", "数据库中不存在该游戏"},   {2, 404, "Foo", "Game not found in database"},
    };
    for (const auto &r : refusals) {
        appConfig->Lang = r.lang;
        bridge->renameMyGame(r.id, r.name);
        ASSERT_FALSE(failed.isEmpty());
        // takeFirst consumes each failure so the next refusal is checked against its own message.
        EXPECT_EQ(failed.takeFirst().at(0).toString(), QString::fromUtf8(r.message));
    }
    db::Game row;
    ASSERT_TRUE(DbUtil::getById(int64_t(2000000), row));
    // None of the refusals touched the stored name.
    EXPECT_EQ(row.name, "新名字");
}

TEST_F(LibraryTest, RemovalDeletesRowsSignalsEachGameAndAnswersTheList)
{
    // The hub is made here so its gameRemoved signal can be spied for each removed game.
    SignalMgr hub;
    QSignalSpy removed(&hub, &SignalMgr::gameRemoved);
    QSignalSpy loaded(bridge.get(), &AppBridge::myGamesLoaded);
    const fs::path inside = romPath / "PS" / "2000000";
    touch(inside / "a.cue");
    addGame(2000000, "A", 119, true, inside, {"a.cue"});
    const fs::path elsewhere = lmtest::makeTempDir("elsewhere");
    touch(elsewhere / "b.gba");
    touch(elsewhere / "notes.txt");
    addGame(2000001, "B", 120, true, elsewhere, {"b.gba"});
    addGame(2000002, "C", 120, true);

    // An unknown id gives no signal and no list answer, as the counts below show.
    bridge->removeMyGame(404); // no row: nothing at all
    bridge->removeMyGame(2000000);
    LM_TRY_EQ(loaded.size(), 1);
    // A folder inside the game folder is deleted whole.
    EXPECT_FALSE(fs::exists(inside));
    // A row naming a folder outside the game folder loses its listed files only.
    bridge->removeMyGames({QVariant(2000001), QVariant(0), QVariant(-3), QVariant("x"), QVariant(2000002.0)});
    LM_TRY_EQ(loaded.size(), 2);
    EXPECT_FALSE(fs::exists(elsewhere / "b.gba"));
    EXPECT_TRUE(fs::exists(elsewhere / "notes.txt"));
    EXPECT_EQ(loaded.at(1).at(0).toString(), "[]");
    // One gameRemoved for each removed game, in the order of removal.
    ASSERT_EQ(removed.size(), 3);
    EXPECT_EQ(removed.at(0).at(0).toULongLong(), 2000000u);
    EXPECT_EQ(removed.at(1).at(0).toULongLong(), 2000001u);
    EXPECT_EQ(removed.at(2).at(0).toULongLong(), 2000002u);
    EXPECT_FALSE(gameExists(2000000) || gameExists(2000001) || gameExists(2000002));

    // A list with no usable id still gets exactly one answer; the wait after it shows no second
    // one follows.
    bridge->removeMyGames({QVariant(0), QVariant(-3)}); // nothing removed, still one answer
    LM_TRY_EQ(loaded.size(), 3);
    QTest::qWait(50);
    EXPECT_EQ(loaded.size(), 3);
    EXPECT_EQ(removed.size(), 3);
}

// Records what the chooser seams were shown, so each call's arguments can be checked after it.
struct ChooserLog {
    QString title, label;
    QStringList items;
    QSize size;
    QStringList captions; // "files:<caption>" or "file:<caption>"
};

TEST_F(LibraryTest, ImportAsksForAPlatformThenOneOrSeveralFiles)
{
    ChooserLog seen;
    int platformRow = -1;
    QStringList chosen;
    // Returning -1 acts as cancelling the platform chooser; each call resets the captions, so they
    // show only the last import.
    dialogSeams().chooseItem = [&](const QString &title, const QString &label, const QStringList &items, QSize size) {
        seen = {title, label, items, size, {}};
        return platformRow;
    };
    dialogSeams().chooseFiles = [&](const QString &caption, const QString &folder, const QString &filter) {
        EXPECT_TRUE(folder.isEmpty() && filter.isEmpty());
        seen.captions << "files:" + caption;
        return chosen;
    };
    dialogSeams().chooseFile = [&](const QString &caption, const QString &folder, const QString &filter) {
        EXPECT_TRUE(folder.isEmpty() && filter.isEmpty());
        seen.captions << "file:" + caption;
        return chosen.value(0);
    };
    QSignalSpy loaded(bridge.get(), &AppBridge::myGamesLoaded);

    bridge->importGames(); // platform chooser cancelled
    // Rows index this list: 9 is PSP and 1 is GBA, as used below.
    EXPECT_EQ(seen.items, QString("PS,GBA,SFC,MD,MAME,GBC,FC,ARCADE,NDS,PSP,N64,WSC,DC,WII,PS2,MAMEPlus,PCE").split(','));
    EXPECT_EQ(seen.title, QString::fromUtf8("提示"));
    EXPECT_EQ(seen.label, QString::fromUtf8("请选择模拟器类型"));
    EXPECT_EQ(seen.size, QSize(285, 620));
    EXPECT_TRUE(seen.captions.isEmpty());

    const fs::path source = lmtest::makeTempDir("roms");
    touch(source / "disc1.iso");
    touch(source / "disc2.iso");
    touch(source / "one.gba");
    appConfig->Lang = 2;
    platformRow = 9; // PSP: several files
    // The empty entry among the chosen files does not stop the import of the other two.
    chosen = {QString::fromStdString((source / "disc1.iso").string()), "",
              QString::fromStdString((source / "disc2.iso").string())};
    bridge->importGames();
    EXPECT_EQ(seen.title, "Notice");
    // PSP asks through the many-files chooser, in English since Lang is 2.
    EXPECT_EQ(seen.captions, QStringList{"files:Select game files"});
    LM_TRY_EQ(loaded.size(), 1);
    EXPECT_TRUE(loaded.at(0).at(0).toString().contains(R"("emuName":"PSP")"));

    appConfig->Lang = 1;
    platformRow = 1; // GBA: one file
    chosen = {QString::fromStdString((source / "one.gba").string())};
    bridge->importGames();
    // GBA asks for a single file, in Chinese since Lang is 1.
    EXPECT_EQ(seen.captions, QStringList{QString::fromUtf8("file:选择游戏文件")});
    LM_TRY_EQ(loaded.size(), 2);
    EXPECT_TRUE(loaded.at(1).at(0).toString().contains(R"("emuName":"GBA")"));

    // chooseFile returns the first entry, "", which acts as a cancelled chooser.
    chosen = {""}; // file chooser cancelled: nothing imported, no answer
    bridge->importGames();
    QTest::qWait(50);
    EXPECT_EQ(loaded.size(), 2);
    // The seams are global, so they are reset for the tests that follow.
    dialogSeams() = DialogSeams();
}

// While the stored game folder cannot be used the import asks nothing and writes nothing: the page
// hears the folder's reason.
TEST_F(LibraryTest, ImportIntoAGameFolderThatCannotBeUsedIsRefused)
{
    const std::string home = std::getenv("HOME");
    // The home folder is refused as Protected.
    appConfig->update([&](AppSettings &s) { s.RomPath = home; });
    int asked = 0;
    dialogSeams().chooseItem = [&](const QString &, const QString &, const QStringList &, QSize) {
        ++asked;
        return 0;
    };
    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    bridge->importGames();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), GameFolder::problemText(GameFolder::Verdict::Protected));
    // Refused before the platform chooser: nothing asked, no LocalGame folder made, and the stored
    // folder left as set.
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(fs::exists(fs::path(home) / "LocalGame"));
    EXPECT_EQ(appConfig->snapshot().RomPath, home);
    dialogSeams() = DialogSeams();
}

TEST_F(LibraryTest, OpenGameFolderOpensTheFilesFolderOrFails)
{
    UrlRecorder recorder;
    // File URLs go to the recorder instead of being opened on the desktop.
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    const fs::path folder = romPath / "GBA" / "2000000";
    touch(folder / "sub" / "game.gba");
    addGame(2000000, "A", 120, true, folder, {"sub/game.gba"});
    const fs::path empty = lmtest::makeTempDir("empty");
    addGame(2000001, "B", 120, true, empty);
    addGame(2000002, "C", 120, true, romPath / "GBA" / "gone");

    // The first listed file is in "sub", so that folder is opened rather than the game's folder.
    bridge->openGameFolder(2000000); // the first file's folder
    bridge->openGameFolder(2000001); // no file: the game's folder
    // The folder does not exist: a failure and a log line naming the id.
    bridge->openGameFolder(2000002);
    appConfig->Lang = 2;
    bridge->openGameFolder(404);
    // Unset before the checks, so a failing assertion cannot leave the handler installed.
    QDesktopServices::unsetUrlHandler("file");

    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(QString::fromStdString((folder / "sub").string())));
    EXPECT_EQ(recorder.urls[1], QUrl::fromLocalFile(QString::fromStdString(empty.string())));
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed.at(0).at(0).toString(), QString::fromUtf8("获取游戏路径失败"));
    EXPECT_EQ(failed.at(1).at(0).toString(), "Game not found");
    EXPECT_EQ(log.matching("error open game folder failed. game id 2000002").size(), 1u);
}

TEST_F(LibraryTest, LaunchHandsTheLibraryRowToTheWindowsLaunchRoad)
{
    // Platform 138 with a folder but no files, so the launch road stops with its notice.
    addGame(3, "PC", 138, true, romPath / "PC" / "3"); // no files on disk: the road stops with its notice
    bridge->launchGame(3); // no main window: nothing
    StubWindow window;
    setWindowControl(&window);
    bridge->launchGame(4); // no row: nothing
    bridge->launchGame(3);
    setWindowControl(nullptr);
    // Only one launch reached the road: the one without a window and the one without a row logged
    // nothing.
    EXPECT_EQ(log.matching("error rom paths is empty..").size(), 1u);
    EXPECT_EQ(log.matching("error rom paths is empty.. 3").size(), 1u);
    EXPECT_EQ(log.matching("error 获取游戏路径失败").size(), 1u); // the road's error notice
}

} // namespace
