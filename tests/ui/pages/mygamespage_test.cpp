// The my-games page over a library and game folder of the test's own and a local portal.
#include "app/dialogseams.h"
#include "app/gamefolder.h"
#include "app/signalmgr.h"
#include "db/dbutil.h"
#include "dialogtest.h"
#include "eventwait.h"
#include "download/downloadmgr.h"
#include "portaltest.h"
#include "ui/pages/gamecards.h"
#include "ui/pages/mygamewidget.h"
#include "ui_mygamewidget.h"
#include "ui/widgets/loadingwidget2.h"
#include "unreadablelibrary.h"
#include "utils/lmutil.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// n installed portal games of two NES emulators, ids and times 1..n, named "Game <id>".
std::vector<db::Game> installedNesGames(int n)
{
    std::vector<db::Game> rows;
    for (int id = 1; id <= n; ++id) {
        db::Game g;
        g.id = id;
        g.type = 2;
        g.emu_type = id % 2 ? 125 : 120;
        g.installed = true;
        g.name = "Game " + std::to_string(id);
        g.update_time = id;
        g.filenames = {"game.nes"};
        rows.push_back(g);
    }
    return rows;
}

using nlohmann::json;

class MyGamesPage : public PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        root = lmtest::makeTempDir("games");
        DbUtil::setDbPath((root / "lumora.db").string());
        ASSERT_TRUE(DbUtil::init());
        appConfig->RomPath = (root / "Games").string();
        appConfig->Lang = 1;
        mgr = std::make_unique<DownloadMgr>();
        hub = std::make_unique<SignalMgr>();
        portal.handle("POST", "/clientapi/", [this](const httplib::Request &req, httplib::Response &res) {
            httplib::Params params;
            httplib::detail::parse_query_text(req.body, params);
            const std::string id = params.count("gameid") ? params.find("gameid")->second : "0";
            std::lock_guard lock(mutex);
            fetched.push_back(std::stoll(id));
            if (failing.count(std::stoll(id))) {
                res.set_content(R"({"status":0,"msg":"没有"})", "application/json");
                return;
            }
            json info{{"categoryshortname", "ACT"}, {"emulatorid", "125"}, {"emulatorshortname", "FC"},
                      {"gameid", id},               {"gamename", "Portal " + id}, {"icon", ""},
                      {"needsize", 1},              {"size", "1"}};
            res.set_content(json{{"status", 1}, {"gameinfo", info}}.dump(), "application/json");
        });
    }
    void TearDown() override
    {
        page.reset();
        dialogSeams() = {};
        QCoreApplication::processEvents();
        PortalTest::TearDown();
    }
    fs::path folder(const std::string &relative, bool withFile = true)
    {
        const fs::path dir = root / "Games" / relative;
        fs::create_directories(dir);
        if (withFile)
            std::ofstream(dir / "game.nes") << "rom";
        return dir;
    }
    db::Game row(int64_t id, int type, int lang, const fs::path &dir, const char *name = nullptr)
    {
        db::Game g;
        g.id = id;
        g.type = type;
        g.lang = lang;
        g.emu_type = 125;
        g.installed = true;
        g.name = name ? name : "Row " + std::to_string(id);
        g.save_menu = dir.string();
        g.filenames = {"game.nes"};
        EXPECT_TRUE(DbUtil::replace(g));
        return g;
    }
    std::map<int64_t, db::Game> library()
    {
        std::vector<db::Game> rows;
        DbUtil::getAll(rows);
        std::map<int64_t, db::Game> byId;
        for (auto &r : rows)
            byId[r.id] = r;
        return byId;
    }
    // Until the page has read the library and listed the games the filters leave.
    bool untilListed()
    {
        return lmtest::waitUntil([this] { return !page->isListing(); });
    }
    // The games of the rows the filters leave, in list order (a row has a card only near the
    // visible part of the list).
    QStringList shown()
    {
        QStringList names;
        QListWidget *list = page->form()->lstMyGame;
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->isHidden())
                names << QString::fromStdString(page->gameAt(i)->name);
        return names;
    }

    fs::path root;
    std::unique_ptr<DownloadMgr> mgr;
    std::unique_ptr<SignalMgr> hub;
    std::unique_ptr<MyGameWidget> page;
    lmtest::ToastRecorder toasts;
    std::mutex mutex;
    std::vector<int64_t> fetched;
    std::set<int64_t> failing;
};

TEST_F(MyGamesPage, TheScanRebuildsTheLibraryFromTheFolders)
{
    // Rows: kept as they are, refreshed (other language), folder missing, folder empty, imported.
    row(1000201, 1, 1, folder("FC/1000201"));
    const fs::path elsewhere = root / "old" / "1000202";
    fs::create_directories(elsewhere);
    db::Game other = row(1000202, 1, 2, folder("FC/1000202"));
    other.filenames = {"game.nes", "disc2.nes"};
    DbUtil::replace(other);
    row(1000203, 1, 1, root / "Games" / "FC" / "1000203");
    row(1000204, 1, 1, folder("FC/1000204", false));
    row(5, 2, 1, folder("LocalGame/FC/5"));
    row(1000211, 1, 2, folder("FC/1000211"));
    // Folders without rows: a portal game, one below the portal range, numbered and named local
    // games, and a portal game the portal does not know.
    folder("FC/1000206");
    folder("FC/999");
    folder("LocalGame/FC/7");
    folder("LocalGame/FC/mygame");
    folder("FC/1000210");
    failing = {1000210, 1000211};

    page = std::make_unique<MyGameWidget>();
    page->on_btnScan_clicked();

    const auto lib = library();
    std::vector<int64_t> ids;
    for (const auto &[id, g] : lib)
        ids.push_back(id);
    // 7 and the named local folder (a new local id) are imported; 1000203, 1000204 and 1000210
    // are out; 999 is ignored.
    ASSERT_EQ(ids.size(), 7u);
    for (const int64_t id : {5, 7, 1000201, 1000202, 1000206, 1000211})
        EXPECT_TRUE(lib.count(id)) << id;
    const auto named = std::find_if(lib.begin(), lib.end(), [](const auto &entry) {
        return entry.first != 5 && entry.first != 7 && entry.first < 1000000;
    });
    ASSERT_NE(named, lib.end());
    EXPECT_EQ(named->second.type, 2);
    EXPECT_EQ(lib.at(1000201).name, "Row 1000201"); // not fetched
    EXPECT_EQ(lib.at(1000202).name, "Portal 1000202");
    EXPECT_EQ(lib.at(1000202).save_menu, (root / "Games" / "FC" / "1000202").string());
    EXPECT_EQ(lib.at(1000202).filenames, (std::vector<std::string>{"game.nes", "disc2.nes"}));
    EXPECT_EQ(lib.at(1000206).name, "Portal 1000206");
    EXPECT_TRUE(lib.at(1000206).installed);
    EXPECT_EQ(lib.at(1000211).name, "Row 1000211"); // the portal failed: the old row stays
    EXPECT_EQ(lib.at(7).type, 2);
    std::vector<int64_t> asked;
    {
        std::lock_guard lock(mutex);
        asked = fetched;
    }
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<int64_t>{1000202, 1000206, 1000210, 1000211}));
    ASSERT_TRUE(untilListed());
    EXPECT_EQ(page->form()->lstMyGame->count(), 7);
}

TEST_F(MyGamesPage, OfflineTheScanLeavesTheLibraryAsItIs)
{
    row(1000301, 1, 1, folder("FC/1000301"));
    row(1000302, 1, 1, root / "Games" / "FC" / "1000302"); // missing folder
    row(1000303, 1, 2, folder("FC/1000303"));             // would need the portal
    setPortalUrls({"http://127.0.0.1:9", "http://127.0.0.1:9", "http://127.0.0.1:9", "http://127.0.0.1:9", ""});
    page = std::make_unique<MyGameWidget>();
    page->on_btnScan_clicked();
    EXPECT_EQ(library().size(), 3u);
    ASSERT_FALSE(toasts.toasts.empty());
    EXPECT_EQ(toasts.toasts.back().first, 3);
}

// While the stored game folder cannot be used, the scan (which would read it as an empty library)
// and the import change nothing: the toast says why and the settings ask for a folder. The scan
// never makes a missing folder (a share not mounted): it says to connect the drive.
TEST_F(MyGamesPage, TheScanAndTheImportAskForAFolderWhileTheGameFolderCannotBeUsed)
{
    row(1000401, 1, 1, folder("FC/1000401"));
    row(6, 2, 1, folder("LocalGame/FC/6"));
    std::ofstream(root / "plain") << "x";
    const std::string home = std::getenv("HOME");
    using GameFolder::Verdict;
    const struct {
        const char *name;
        std::string romPath;
        Verdict scan, import; // Usable: the import goes on (and makes the folder)
    } cases[] = {
        {"the home folder", home, Verdict::Protected, Verdict::Protected},
        {"below a plain file", (root / "plain/Games").string(), Verdict::Missing, Verdict::CannotCreate},
        {"a share not mounted", home + "/Share/Games", Verdict::Missing, Verdict::Usable},
    };
    int asked = 0, chosen = 0;
    dialogSeams().openSettings = [&asked] { ++asked; };
    dialogSeams().chooseItem = [&chosen](const QString &, const QString &, const QStringList &, QSize) {
        ++chosen;
        return -1;
    };
    page = std::make_unique<MyGameWidget>();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        appConfig->RomPath = c.romPath;
        toasts.toasts.clear();
        page->on_btnScan_clicked();
        EXPECT_FALSE(fs::exists(c.romPath) && c.scan == Verdict::Missing);
        page->onBtnImportClicked();
        QCoreApplication::processEvents();
        std::vector<std::pair<int, QString>> told;
        told.emplace_back(3, GameFolder::problemText(c.scan));
        if (c.import != Verdict::Usable)
            told.emplace_back(3, GameFolder::problemText(c.import));
        EXPECT_EQ(toasts.toasts, told);
        EXPECT_EQ(appConfig->RomPath, c.romPath);
    }
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(chosen, 1);
    EXPECT_NE(GameFolder::problemText(Verdict::Missing), GameFolder::problemText(Verdict::CannotCreate));
    EXPECT_EQ(library().size(), 2u);
    EXPECT_FALSE(fs::exists(fs::path(home) / "LocalGame"));
    std::lock_guard lock(mutex);
    EXPECT_TRUE(fetched.empty());
}

// A library that cannot be read is not an empty one: the scan stops and says so, and no game is
// dropped (those whose portal lookup fails would be).
TEST_F(MyGamesPage, TheScanStopsWhenTheLibraryCannotBeRead)
{
    row(1000501, 1, 1, folder("FC/1000501"));
    failing.insert(1000501);
    page = std::make_unique<MyGameWidget>();
    for (const lmtest::Unreadable how : lmtest::kUnreadableWays) {
        SCOPED_TRACE(lmtest::unreadableName(how));
        toasts.toasts.clear();
        {
            lmtest::UnreadableLibrary broken(how);
            page->on_btnScan_clicked();
        }
        EXPECT_EQ(toasts.toasts, (std::vector<std::pair<int, QString>>{{3, "读取游戏库失败"}}));
        EXPECT_EQ(library().size(), 1u);
        EXPECT_TRUE(page->findChildren<LoadingWidget2 *>().isEmpty());
    }
    std::lock_guard lock(mutex);
    EXPECT_TRUE(fetched.empty());
}

TEST_F(MyGamesPage, OrderFilterImportButtonAndRebuilds)
{
    db::Game a = row(1000401, 1, 1, folder("FC/1000401"), "Game 10");
    db::Game b = row(1000402, 1, 1, folder("FC/1000402"), "Game 2");
    db::Game c = row(3, 2, 1, folder("LocalGame/FC/3"), "alpha");
    a.update_time = 300, b.update_time = 100, c.update_time = 200;
    for (auto *g : {&a, &b, &c})
        DbUtil::replace(*g);
    page = std::make_unique<MyGameWidget>();
    Ui::MyGameWidget *ui = page->form();
    page->initIfNeed();
    ASSERT_TRUE(untilListed());
    EXPECT_EQ(shown(), QStringList({"Game 10", "alpha", "Game 2"})); // newest first
    QTest::mouseClick(ui->btnOrderByTime, Qt::LeftButton);           // the active button reverses
    ASSERT_TRUE(untilListed());
    EXPECT_EQ(shown(), QStringList({"Game 2", "alpha", "Game 10"}));
    QTest::mouseClick(ui->btnOrderByName, Qt::LeftButton); // the other keeps its own direction
    ASSERT_TRUE(untilListed());
    EXPECT_EQ(shown(), QStringList({"Game 10", "Game 2", "alpha"}));
    QTest::mouseClick(ui->btnOrderByName, Qt::LeftButton);
    ASSERT_TRUE(untilListed());
    EXPECT_EQ(shown(), QStringList({"alpha", "Game 2", "Game 10"}));

    // Origin and text filters; the import button only under "本地".
    EXPECT_TRUE(page->importButton()->isHidden());
    QTest::mouseClick(ui->btnLocal, Qt::LeftButton);
    EXPECT_EQ(shown(), QStringList({"alpha"}));
    EXPECT_FALSE(page->importButton()->isHidden());
    QTest::mouseClick(ui->btnInet, Qt::LeftButton);
    EXPECT_TRUE(page->importButton()->isHidden());
    ui->edtSearch->setText("10");
    EXPECT_EQ(shown(), QStringList({"Game 10"}));
    ui->edtSearch->clear();

    // A finished download rebuilds the list under "全部" and "网络", not under "本地".
    row(1000405, 1, 1, folder("FC/1000405"), "New one");
    emit mgr->dbGameFinished(1000405);
    LM_TRY_TRUE(!page->isListing() && shown().contains("New one"));
    row(1000406, 1, 1, folder("FC/1000406"), "Newer");
    QTest::mouseClick(ui->btnLocal, Qt::LeftButton);
    emit mgr->dbGameFinished(1000406);
    QTest::qWait(20);
    QTest::mouseClick(ui->btnAll, Qt::LeftButton);
    EXPECT_EQ(ui->lstMyGame->count(), 4);
    EXPECT_FALSE(shown().contains("Newer"));

    // A removal drops the card and says so once.
    emit hub->gameRemoved(1000401);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->lstMyGame->count(), 3);
    EXPECT_FALSE(shown().contains("Game 10"));
    EXPECT_EQ(std::count(toasts.toasts.begin(), toasts.toasts.end(), std::make_pair(1, QString("删除成功"))), 1);
}

TEST_F(MyGamesPage, ALongLibraryHasCardsOnlyNearTheVisibleRows)
{
    ASSERT_TRUE(DbUtil::replaceAllGames(installedNesGames(300)));
    page = std::make_unique<MyGameWidget>();
    page->resize(900, 600);
    page->show();
    page->initIfNeed();
    QListWidget *list = page->form()->lstMyGame;
    // The cards there are, each over its own row: the game of that row.
    const auto cards = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::map<int64_t, QRect> out;
        for (AbstractItem *card : list->viewport()->findChildren<AbstractItem *>())
            if (card->isVisible())
                out[card->game()->id] = card->geometry();
        return out;
    };
    const auto rowOf = [&](int64_t id) {
        for (int i = 0; i < list->count(); ++i)
            if (page->gameAt(i)->id == id)
                return i;
        return -1;
    };
    LM_TRY_EQ(list->count(), 300); // the whole library follows the first screen
    LM_TRY_TRUE(!cards().empty());
    auto near = cards();
    EXPECT_LT(near.size(), 100u);
    EXPECT_TRUE(near.count(300)); // newest first
    for (const auto &[id, at] : near)
        EXPECT_EQ(at, list->visualItemRect(list->item(rowOf(id)))) << id;

    // At the end: the oldest game has its card, the newest none.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    near = cards();
    EXPECT_TRUE(near.count(1));
    EXPECT_FALSE(near.count(300));
    for (const auto &[id, at] : near)
        EXPECT_EQ(at, list->visualItemRect(list->item(rowOf(id)))) << id;

    // A filter leaves cards of its games only; a removal takes the card with the row.
    page->form()->cbEmulator->setCurrentIndex(page->form()->cbEmulator->findText("GBA"));
    near = cards();
    ASSERT_FALSE(near.empty());
    for (const auto &[id, at] : near)
        EXPECT_EQ(id % 2, 0) << id;
    const int64_t gone = near.begin()->first;
    const int rowsBefore = list->count();
    emit hub->gameRemoved(quint64(gone));
    EXPECT_EQ(list->count(), rowsBefore - 1);
    EXPECT_FALSE(cards().count(gone));
    EXPECT_EQ(rowOf(gone), -1);
}

TEST_F(MyGamesPage, TheFirstScreenComesFirstInTheOrderOfTheWholeList)
{
    // Games of the same time (three each), written in an order that is not the ids'.
    std::vector<db::Game> rows;
    for (int i = 0; i < 600; ++i) {
        db::Game g;
        g.id = (i * 7) % 600 + 1;
        g.type = 2;
        g.emu_type = 125;
        g.installed = g.id != 598; // not installed: never listed
        g.name = "Game " + std::to_string(g.id);
        g.update_time = g.id / 3;
        g.filenames = {"game.nes"};
        rows.push_back(g);
    }
    ASSERT_TRUE(DbUtil::replaceAllGames(rows));
    std::vector<int64_t> expected; // newest first, the higher id first among the same time
    for (int64_t id = 600; id >= 1; --id)
        if (id != 598)
            expected.push_back(id);
    std::stable_sort(expected.begin(), expected.end(), [](int64_t a, int64_t b) { return a / 3 > b / 3; });

    page = std::make_unique<MyGameWidget>();
    page->resize(900, 600);
    page->show();
    page->initIfNeed();
    QListWidget *list = page->form()->lstMyGame;
    const auto listed = [&] {
        std::vector<int64_t> ids;
        for (int i = 0; i < list->count(); ++i)
            ids.push_back(page->gameAt(i)->id);
        return ids;
    };
    // Before the rest arrives: the newest games, enough of them to fill the visible part.
    const std::vector<int64_t> first = listed();
    ASSERT_FALSE(first.empty());
    ASSERT_LT(first.size(), expected.size());
    EXPECT_EQ(first, std::vector<int64_t>(expected.begin(), expected.begin() + std::ptrdiff_t(first.size())));
    EXPECT_GE(list->visualItemRect(list->item(list->count() - 1)).bottom(), list->viewport()->height());
    EXPECT_FALSE(page->form()->btnScan->isEnabled());

    // Then the whole library, as one full read orders it.
    LM_TRY_EQ(list->count(), int(expected.size()));
    EXPECT_EQ(listed(), expected);
    EXPECT_TRUE(page->form()->btnScan->isEnabled());
    QTest::mouseClick(page->form()->btnOrderByTime, Qt::LeftButton); // reversed: oldest first
    ASSERT_TRUE(untilListed());
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(listed(), expected);
}

// Counts the turns of the event loop: a zero timer fires once in each.
struct LoopTurns
{
    QTimer timer;
    int turns = 0;
    LoopTurns()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++turns; });
        timer.start(0);
    }
};

// Counts the widgets made inside a watched one (the cards on the list's viewport).
struct ChildCount : QObject
{
    std::function<void()> added;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && added)
            added();
        return false;
    }
};

// A library of thousands: the GUI thread lists the first screen and goes on while the whole
// library is read on a worker (here it waits for the database lock the test holds), and the rows
// come a slice per turn of the event loop, when the library arrives and when a filter is cleared;
// the cards beyond the visible part come a few per turn.
TEST_F(MyGamesPage, ALargeLibraryIsReadOnAWorkerAndListedInSlices)
{
    const int n = 4 * MyGameWidget::rowsPerSlice + 500;
    ASSERT_TRUE(DbUtil::replaceAllGames(installedNesGames(n)));
    page = std::make_unique<MyGameWidget>();
    page->resize(600, 300); // smaller than the screen: its first screen reaches beyond the view
    page->show();
    QListWidget *list = page->form()->lstMyGame;
    LoopTurns loop;
    std::vector<std::pair<int, int>> inserted; // rows added at once, and in which turn
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex &, int first, int last) { inserted.emplace_back(last - first + 1, loop.turns); });
    // The first slice comes in the pass of the action itself; every later one in a turn of its own.
    const auto expectSlices = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_GT(inserted.size(), 2u);
        for (size_t i = 0; i < inserted.size(); ++i) {
            EXPECT_LE(inserted[i].first, MyGameWidget::rowsPerSlice);
            if (i > 1) {
                EXPECT_LT(inserted[i - 1].second, inserted[i].second);
            }
        }
    };

    {
        std::lock_guard held(DbUtil::getMutex());
        page->initIfNeed();
        const int firstScreen = list->count();
        ASSERT_GT(firstScreen, 0);
        ASSERT_LT(firstScreen, n);
        // The cards around the visible ones wait too: each would read the library on the GUI
        // thread, behind the worker.
        const auto cardCount = [&] { return list->viewport()->findChildren<AbstractItem *>().size(); };
        const qsizetype visibleCards = cardCount();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(list->count(), firstScreen);
        EXPECT_EQ(cardCount(), visibleCards);
        EXPECT_TRUE(page->isListing());
        EXPECT_FALSE(page->form()->btnScan->isEnabled());
    }
    ASSERT_TRUE(untilListed());
    EXPECT_EQ(list->count(), n);
    EXPECT_EQ(page->gameAt(0)->id, n); // newest first
    EXPECT_TRUE(page->form()->btnScan->isEnabled());
    expectSlices("the library arrives");

    // A filter leaves half the games; clearing it adds the other half back, the list in its place.
    Ui::MyGameWidget *ui = page->form();
    ui->cbEmulator->setCurrentIndex(ui->cbEmulator->findText("GBA"));
    ASSERT_TRUE(untilListed());
    EXPECT_EQ(list->count(), n / 2);
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int at = bar->value();
    inserted.clear();
    ui->cbEmulator->setCurrentIndex(0);
    EXPECT_LE(list->count(), n / 2 + MyGameWidget::rowsPerSlice);
    ASSERT_TRUE(untilListed());
    EXPECT_EQ(list->count(), n);
    EXPECT_EQ(bar->value(), at);
    expectSlices("the filter is cleared");

    // Three screens further: the visible cards at once, those around them a few per turn.
    page->resize(1000, 1100);
    ASSERT_TRUE(lmtest::waitUntil([&, quiet = loop.turns + 5]() mutable { return loop.turns > quiet; }));
    std::map<int, int> madeInTurn;
    bool after = false;
    ChildCount cards;
    cards.added = [&] {
        if (after)
            ++madeInTurn[loop.turns];
    };
    list->viewport()->installEventFilter(&cards);
    bar->setValue(bar->value() + 3 * list->viewport()->height());
    after = true;
    int last = loop.turns;
    ASSERT_TRUE(lmtest::waitUntil([&] {
        if (!madeInTurn.empty())
            last = madeInTurn.rbegin()->first;
        return loop.turns > last + 5;
    }));
    list->viewport()->removeEventFilter(&cards);
    int made = 0;
    for (const auto &[turn, count] : madeInTurn) {
        EXPECT_LE(count, MyGameWidget::nearCardsPerSlice) << "turn " << turn;
        made += count;
    }
    EXPECT_GT(made, MyGameWidget::nearCardsPerSlice);
}

// The first visit fetches the portal games whose row is in another language once, and lists the
// library as then written.
TEST_F(MyGamesPage, TheFirstVisitRefreshesPortalGamesOfAnotherLanguage)
{
    row(1000601, 1, 2, folder("FC/1000601"));
    row(1000602, 1, 1, folder("FC/1000602"));
    row(3, 2, 2, folder("LocalGame/FC/3"));
    page = std::make_unique<MyGameWidget>();
    page->initIfNeed();
    ASSERT_TRUE(untilListed());
    QStringList names = shown();
    names.sort();
    EXPECT_EQ(names, QStringList({"Portal 1000601", "Row 1000602", "Row 3"}));
    EXPECT_EQ(library().at(1000601).name, "Portal 1000601");
    EXPECT_TRUE(page->form()->btnScan->isEnabled());
    std::lock_guard lock(mutex);
    EXPECT_EQ(fetched, std::vector<int64_t>{1000601});
}

// A library that cannot be read leaves the list as it is, and the busy overlay of the click that
// asked for it goes all the same.
TEST_F(MyGamesPage, AFailedReadKeepsTheList)
{
    row(1000701, 1, 1, folder("FC/1000701"), "One");
    row(1000702, 1, 1, folder("FC/1000702"), "Two");
    page = std::make_unique<MyGameWidget>();
    page->initIfNeed();
    ASSERT_TRUE(untilListed());
    const QStringList listed = shown();
    ASSERT_EQ(listed.size(), 2);
    for (const lmtest::Unreadable how : lmtest::kUnreadableWays) {
        SCOPED_TRACE(lmtest::unreadableName(how));
        lmtest::UnreadableLibrary broken(how);
        QTest::mouseClick(page->form()->btnOrderByName, Qt::LeftButton);
        ASSERT_TRUE(untilListed());
        EXPECT_EQ(shown(), listed);
        EXPECT_TRUE(page->findChildren<LoadingWidget2 *>().isEmpty());
    }
    row(1000703, 1, 1, folder("FC/1000703"), "Three");
    QTest::mouseClick(page->form()->btnOrderByName, Qt::LeftButton);
    ASSERT_TRUE(untilListed());
    EXPECT_EQ(shown(), QStringList({"Two", "Three", "One"})); // read again, by name descending
}

// A removal that lands after the worker read the library and before its answer is shown does not
// bring the game back as a card without a row: the answer is older than the library and is read
// again.
TEST_F(MyGamesPage, AnAnswerOlderThanTheLibraryIsReadAgain)
{
    row(1000801, 1, 1, folder("FC/1000801"), "One");
    row(1000802, 1, 1, folder("FC/1000802"), "Two");
    page = std::make_unique<MyGameWidget>();
    page->initIfNeed();
    ASSERT_TRUE(untilListed());
    ASSERT_EQ(shown(), QStringList({"Two", "One"}));
    page->refreshList();
    // The worker has read both games and its answer waits in the queue.
    (programThreadPool ? programThreadPool : QThreadPool::globalInstance())->waitForDone();
    ASSERT_TRUE(DbUtil::remove<db::Game>(1000802));
    emit hub->gameRemoved(1000802);
    EXPECT_EQ(shown(), QStringList({"One"}));
    ASSERT_TRUE(untilListed());
    EXPECT_EQ(shown(), QStringList({"One"}));
}

// The worker's answer for a page that went meanwhile is dropped.
TEST_F(MyGamesPage, AListingForAPageThatWentIsDropped)
{
    row(1000501, 1, 1, folder("FC/1000501"));
    page = std::make_unique<MyGameWidget>();
    {
        std::lock_guard held(DbUtil::getMutex());
        page->initIfNeed();
        page.reset();
    }
    (programThreadPool ? programThreadPool : QThreadPool::globalInstance())->waitForDone();
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST_F(MyGamesPage, ImportAsksForThePlatformThenTheFiles)
{
    const fs::path rom = root / "outside" / "x.nes";
    fs::create_directories(rom.parent_path());
    std::ofstream(rom) << "rom";
    QStringList offered;
    int chosen = -1;
    dialogSeams().chooseItem = [&](const QString &, const QString &, const QStringList &items, QSize) {
        offered = items;
        return chosen;
    };
    int single = 0, several = 0;
    dialogSeams().chooseFile = [&](const QString &, const QString &, const QString &) {
        ++single;
        return QString::fromStdString(rom.string());
    };
    dialogSeams().chooseFiles = [&](const QString &, const QString &, const QString &) {
        ++several;
        return QStringList();
    };
    page = std::make_unique<MyGameWidget>();
    page->onBtnImportClicked(); // cancelled
    EXPECT_EQ(offered.size(), 17);
    EXPECT_FALSE(offered.contains("PC"));
    EXPECT_EQ(single + several, 0);

    chosen = int(offered.indexOf("PS")); // a disc platform: several files
    page->onBtnImportClicked();
    EXPECT_EQ(several, 1);
    chosen = int(offered.indexOf("FC"));
    page->onBtnImportClicked();
    EXPECT_EQ(single, 1);
    ASSERT_EQ(library().size(), 1u);
    EXPECT_EQ(library().begin()->second.type, 2);
    EXPECT_EQ(toasts.toasts.back().second, "导入成功");
    ASSERT_TRUE(untilListed());
    EXPECT_EQ(page->form()->lstMyGame->count(), 1);
}

TEST(MyGamesNames, DigitRunsCompareAsNumbers)
{
    EXPECT_TRUE(MyGameWidget::compareNames("Game 2", "Game 10"));
    EXPECT_FALSE(MyGameWidget::compareNames("Game 10", "Game 2"));
    EXPECT_TRUE(MyGameWidget::compareNames("Disc 9 - b", "Disc 10 - a"));
}

} // namespace
