// The game cards over a library of the test's own and a download manager without its scheduler.
#include "app/dialogseams.h"
#include "app/signalmgr.h"
#include "db/dbutil.h"
#include "dialogtest.h"
#include "eventwait.h"
#include "download/downloadmgr.h"
#include "tempenv.h"
#include "ui/pages/gamecards.h"
#include "ui/widgets/progressbutton.h"
#include "ui/widgets/qtfclabel.h"
#include "utils/appconfig.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

using State = QProgressButton::State;

// Each test gets a fresh temp root with its own database, a config whose RomPath is root/Games,
// and the DownloadMgr and SignalMgr whose signals the tests emit for the cards to react to.
class GameCards : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = lmtest::makeTempDir("cards");
        DbUtil::setDbPath((root / "lumora.db").string());
        ASSERT_TRUE(DbUtil::init());
        config = std::make_unique<AppConfig>((root / "lumora.cfg").string());
        // `appConfig` is a raw global pointer to the fixture's config; TearDown clears it before
        // the unique_ptr destroys the config.
        appConfig = config.get();
        appConfig->RomPath = (root / "Games").string();
        mgr = std::make_unique<DownloadMgr>();
        hub = std::make_unique<SignalMgr>();
    }
    void TearDown() override
    {
        dialogSeams() = {};
        QCoreApplication::processEvents();
        appConfig = nullptr;
    }
    // Builds a row but does not store it; callers decide whether it goes into the library with
    // DbUtil::replace.
    static db::Game game(int64_t id, int type, bool installed)
    {
        db::Game g;
        g.id = id;
        g.type = type;
        g.installed = installed;
        g.emu_type = 125;
        g.name = "Game " + std::to_string(id);
        return g;
    }
    // Sends a status report for a game task as the download manager would. typeId takes the game
    // id cut to int32 (1000001 fits), and processEvents lets queued handlers run before the caller
    // checks the button.
    void report(int64_t gameId, int32_t status, int64_t done = 0, int64_t total = 0)
    {
        DownloadInfo info;
        info.id = 77;
        info.itemType = ITEM_GAME;
        info.typeId = int32_t(gameId);
        info.status = status;
        info.downloadSize = done;
        info.totalSize = total;
        emit mgr->taskStatusChanged(info);
        QCoreApplication::processEvents();
    }
    // A game folder with one file, below the game folder or elsewhere.
    std::string folderWithFile(const fs::path &folder)
    {
        // Two files, so a removal that deletes only the listed "a.nes" can be told apart from one
        // that deletes the whole folder.
        fs::create_directories(folder);
        std::ofstream(folder / "a.nes") << "rom";
        std::ofstream(folder / "keep.txt") << "other";
        return folder.string();
    }

    fs::path root;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<DownloadMgr> mgr;
    std::unique_ptr<SignalMgr> hub;
    lmtest::ToastRecorder toasts;
};

TEST_F(GameCards, TheButtonFollowsTheLibraryAndTheDownloadManager)
{
    // origin x library state -> the state the button shows, and what a download report makes of it.
    const struct {
        const char *what;
        int type;
        bool inLibrary, installed, downloading;
        State expected;
        int progress;
    } cases[] = {
        {"portal game not in the library", 1, false, false, false, State::Get, 0},
        {"portal game installed", 1, true, true, false, State::Launch, 0},
        {"portal game row not installed", 1, true, false, false, State::Get, 0},
        {"portal game downloading", 1, true, false, true, State::Downloading, 40},
        {"imported game, row not marked installed", 2, true, false, false, State::Launch, 0},
        {"imported game installed", 2, true, true, false, State::Launch, 0},
    };
    int64_t id = 1000001;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Imported games use small ids: case 5 runs with id 1000005 and stores game 5, below the
        // portal ids 1000001 and up.
        const db::Game g = game(c.type == 2 ? id - 1000000 : id, c.type, c.installed);
        ++id;
        if (c.inLibrary) {
            // Cases with inLibrary false get no row, so the button can only read "no such game".
            ASSERT_TRUE(DbUtil::replace(g));
        }
        // Every case runs through five card kinds; `owner` deletes each card at the end of its
        // iteration.
        for (AbstractItem *card : std::initializer_list<AbstractItem *>{new GameItem, new GameItem2, new MyGameItem,
                                                                        new MyGameItem2, new NewItem}) {
            std::unique_ptr<AbstractItem> owner(card);
            card->setDbGame(g);
            ProgressButton *button = card->progressButton();
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->typeId, uint32_t(g.id));
            EXPECT_EQ(button->itemType, ITEM_GAME);
            if (c.downloading)
                report(g.id, DOWNLOADING, 40, 100);
            EXPECT_EQ(button->state(), c.expected) << card->metaObject()->className();
            if (c.downloading) {
                EXPECT_EQ(button->progress, c.progress);
            }
        }
    }
    // Id 0 launches; the kinds without a button have none.
    auto zero = std::make_unique<GameItem>();
    zero->setDbGame(game(0, 1, false));
    EXPECT_EQ(zero->progressButton()->state(), State::Launch);
    // These two card kinds have no progress button at all.
    EXPECT_EQ(RankItem().progressButton(), nullptr);
    EXPECT_EQ(WeekItem().progressButton(), nullptr);
}

TEST_F(GameCards, AFinishedDownloadAndAnyRemovalReEvaluateEveryButton)
{
    const db::Game g = game(1000050, 1, false);
    GameItem big;
    GameItem2 small;
    big.setDbGame(g);
    small.setDbGame(g);
    ASSERT_EQ(big.progressButton()->state(), State::Get);
    // The game has no library row, yet a FINISHED report alone turns the button to Launch.
    report(g.id, FINISHED);
    EXPECT_EQ(big.progressButton()->state(), State::Launch);

    // Another game's removal makes every card read the library again.
    emit hub->gameRemoved(42);
    EXPECT_EQ(big.progressButton()->state(), State::Get);
    EXPECT_EQ(small.progressButton()->state(), State::Get);
}

TEST_F(GameCards, RemoveConfirmsWithTheFullNameAndKeepsAFolderOutsideTheGameFolder)
{
    const std::string inside = folderWithFile(root / "Games" / "FC" / "1000060");
    const std::string outside = folderWithFile(root / "elsewhere" / "1000061");
    db::Game a = game(1000060, 1, true);
    // The name is long enough that the card's label elides it, while the confirmation text must
    // still carry it whole.
    a.name = std::string(60, 'x') + " the long name";
    a.save_menu = inside;
    a.filenames = {"a.nes"};
    db::Game b = game(1000061, 1, true);
    b.save_menu = outside;
    b.filenames = {"a.nes"};
    ASSERT_TRUE(DbUtil::replace(a));
    ASSERT_TRUE(DbUtil::replace(b));

    std::vector<QString> asked;
    int answer = MessageButton::Cancel;
    dialogSeams().message = [&](const QString &, const QString &text, MessageIcon, int, int) {
        asked.push_back(text);
        return answer;
    };
    std::vector<quint64> removed;
    QObject::connect(hub.get(), &SignalMgr::gameRemoved, [&](quint64 id) { removed.push_back(id); });

    auto card = std::make_unique<MyGameItem>();
    card->setDbGame(a);
    card->resize(card->sizeHint());
    card->show();
    QCoreApplication::processEvents();
    auto *remove = card->findChild<QToolButton *>("btnRemove");
    ASSERT_NE(remove, nullptr);
    EXPECT_NE(card->nameLabel()->text().toStdString(), a.name); // elided
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    // The message is compared as a whole, with the full unelided name inside it.
    EXPECT_EQ(asked[0], QString::fromStdString("确认删除【" + a.name + "】？"));
    EXPECT_TRUE(fs::exists(inside)); // cancelled
    EXPECT_TRUE(removed.empty());

    answer = MessageButton::Ok;
    QTest::mouseClick(remove, Qt::LeftButton);
    // On Ok the folder under RomPath goes entirely, gameRemoved carries the id and the row is
    // deleted.
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_EQ(removed, std::vector<quint64>{1000060});
    db::Game row;
    EXPECT_FALSE(DbUtil::getById(int64_t(1000060), row));

    // A row pointing outside the game folder: only its listed file goes, the folder stays.
    auto other = std::make_unique<MyGameItem2>();
    other->setDbGame(b);
    // The slot is called directly; the message seam still answers Ok. Since this folder lies
    // outside RomPath, only the listed file is deleted and keep.txt remains.
    other->on_btnRemove_clicked();
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
    EXPECT_FALSE(fs::exists(outside + "/a.nes"));
    EXPECT_FALSE(DbUtil::getById(int64_t(1000061), row));
}

// The game information waits in nested event loops (its portal request, the dialog), during which
// the page may rebuild its list and delete the card that was clicked: the click touches it no more.
TEST_F(GameCards, ACardDeletedWhileItsInformationIsOpen)
{
    QWidget list;
    // The QPointer goes null when the card is deleted, which the test uses to see the deletion.
    QPointer<MyGameItem> card = new MyGameItem(&list);
    card->setDbGame(game(1000070, 1, true));
    card->resize(card->sizeHint());
    list.resize(card->size());
    list.show();
    QCoreApplication::processEvents();
    std::vector<int64_t> infos;
    dialogSeams().showGameInfo = [&](std::int64_t id) {
        infos.push_back(id);
        // The deletion is queued and waitUntil spins a nested event loop inside the click handler,
        // so the card dies while its own click is still running.
        QMetaObject::invokeMethod(card, [&card] { card->deleteLater(); }, Qt::QueuedConnection);
        EXPECT_TRUE(lmtest::waitUntil([&] { return !card; }));
    };
    QTest::mouseClick(card.data(), Qt::LeftButton, {}, QPoint(5, 5));
    // The test passes only if the click path does not touch the card after the seam returns.
    EXPECT_FALSE(card);
    EXPECT_EQ(infos, std::vector<int64_t>{1000070});
}

TEST_F(GameCards, RenameAndClicksDependOnTheOrigin)
{
    db::Game local = game(7, 2, true);
    ASSERT_TRUE(DbUtil::replace(local));
    std::vector<int64_t> infos;
    dialogSeams().showGameInfo = [&](std::int64_t id) { infos.push_back(id); };
    QString typed;
    dialogSeams().getText = [&](const QString &, const QString &, const QString &) { return typed; };

    MyGameItem card;
    card.setDbGame(local);
    card.resize(card.sizeHint());
    card.show();
    QCoreApplication::processEvents();
    auto *rename = card.findChild<QToolButton *>("btnRename");
    EXPECT_FALSE(rename->isHidden());

    // Typing exactly the displayed text changes nothing and produces no toast.
    typed = card.nameLabel()->text(); // the displayed text: nothing happens
    QTest::mouseClick(rename, Qt::LeftButton);
    EXPECT_TRUE(toasts.toasts.empty());
    typed = "Renamed";
    QTest::mouseClick(rename, Qt::LeftButton);
    db::Game row;
    ASSERT_TRUE(DbUtil::getById(int64_t(7), row));
    EXPECT_EQ(row.name, "Renamed");
    EXPECT_EQ(card.nameLabel()->text(), "Renamed");
    QLabel *name = card.nameLabel(); // laid out again, it keeps the new name
    // Resizing makes the label lay itself out again; it must still read "Renamed", not a stale
    // stored name.
    name->resize(name->width() - 1, name->height());
    EXPECT_EQ(name->text(), "Renamed");
    ASSERT_EQ(toasts.toasts.size(), 1u);
    EXPECT_EQ(toasts.toasts.back().second, "修改成功");

    // With the row gone the rename fails with a toast, and the label keeps its last name.
    DbUtil::remove<db::Game>(7);
    typed = "Again";
    QTest::mouseClick(rename, Qt::LeftButton);
    EXPECT_EQ(toasts.toasts.back().second, "数据库中不存在该游戏");
    EXPECT_EQ(card.nameLabel()->text(), "Renamed");

    // A click on an imported game's card does nothing; on a portal game's it opens its information.
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_TRUE(infos.empty());
    MyGameItem portal;
    MyGameItem2 portal2;
    portal.setDbGame(game(1000070, 1, true));
    portal2.setDbGame(game(1000070, 1, true));
    EXPECT_TRUE(portal.findChild<QToolButton *>("btnRename")->isHidden());
    EXPECT_FALSE(portal2.renamable());
    portal.resize(portal.sizeHint());
    portal.show();
    QTest::mouseClick(&portal, Qt::LeftButton, {}, QPoint(5, 5));
    // Only the left click opens information; the right click adds nothing, leaving one entry.
    QTest::mouseClick(&portal, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(infos, std::vector<int64_t>{1000070});
}

TEST_F(GameCards, TheCoverComesFromTheImageHostForAPathAndStaysEmptyWithoutIcon)
{
    // Empty stays empty, a full URL passes through, and a bare path gets an image host prefix, so
    // the result is longer but ends with the path.
    EXPECT_EQ(AbstractItem::coverAddress(""), "");
    EXPECT_EQ(AbstractItem::coverAddress("http://x/y.png"), "http://x/y.png");
    const std::string hosted = AbstractItem::coverAddress("/img/a.png");
    EXPECT_TRUE(hosted.ends_with("/img/a.png"));
    EXPECT_GT(hosted.size(), std::string("/img/a.png").size());

    GameItem empty;
    empty.setDbGame(game(1000080, 1, false));
    QCoreApplication::processEvents();
    // A game without an icon loads no cover, even after queued events run.
    EXPECT_TRUE(empty.coverLabel()->cover.isNull());
}

TEST_F(GameCards, TheSmallCatalogueCardShowsGetOrLaunchOnlyUnderTheMouse)
{
    GameItem2 card;
    card.setDbGame(game(1000090, 1, false));
    ProgressButton *button = card.progressButton();
    EXPECT_TRUE(button->isHidden());
    // Enter and Leave are sent straight to the card, so no real mouse movement is needed.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_FALSE(button->isHidden());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    EXPECT_TRUE(button->isHidden());
    // While a download runs the button stays shown, even after the mouse leaves.
    report(1000090, DOWNLOADING, 1, 10); // a running download always shows its button
    EXPECT_FALSE(button->isHidden());
    QCoreApplication::sendEvent(&card, &leave);
    EXPECT_FALSE(button->isHidden());
}

} // namespace
