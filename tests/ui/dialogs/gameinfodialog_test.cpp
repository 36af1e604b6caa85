// The game-information dialog, its picture viewer and LmUtil::showGameInfo over a local portal.
#include "db/dbutil.h"
#include "dialogtest.h"
#include "logcapture.h"
#include "modal.h"
#include "pngbytes.h"
#include "portalfixture.h"
#include "portal/portalurls.h"
#include "portal/responsecache.h"
#include "tempenv.h"
#include "ui/dialogs/gameinfodialog.h"
#include "ui/widgets/downloaditemmgr.h"
#include "ui/widgets/loadingwidget2.h"
#include "ui/widgets/progressbutton.h"
#include "ui_gameinfodialog.h"
#include "ui_picturedialog.h"
#include "utils/lmutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// A game record as the portal gives it; numeric values such as size, rating and gameid arrive as
// strings.
dadezo::Game record()
{
    dadezo::Game g;
    g.gameid = "1000001";
    g.gamename = "Crystal Tale";
    g.orgname = "クリスタル";
    g.size = "125";
    g.emulatorshortname = "PS";
    g.categoryshortname = "RPG";
    g.language = "中文|英文";
    g.rating = "4";
    g.description = "A tale.";
    g.icon = "/images/icon/1.png";
    g.emulatorid = "119";
    return g;
}

// A local image host; screenshots are answered in the order the test releases them.
class GameInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(portal.running());
        // Every portal address points at the local server except the fifth, which is left empty.
        setPortalUrls({portal.baseUrl(), portal.baseUrl(), portal.baseUrl(), portal.baseUrl(), ""});
        ResponseCache::setFolderForTesting(lmtest::makeTempDir("cache"));
        DbUtil::setDbPath((lmtest::makeTempDir("db") / "lumora.db").string());
        ASSERT_TRUE(DbUtil::init());
        LmUtil::initGlide();
        // The icon path named in record() is served as a 128x128 red PNG, so the icon label can
        // load it.
        portal.serveFile("/images/icon/1.png", lmtest::pngBytes(128, 128, Qt::red));
    }
    void TearDown() override
    {
        // Waits for the download pool's workers, then runs one pass of events so their queued
        // results are handled before the next test.
        DownloadItemMgr::instance()->pool().waitForDone();
        QCoreApplication::processEvents();
    }
    // Five passes of the event queue give events that queue further events a chance to run; the
    // count is fixed, not tied to a condition.
    void settle()
    {
        DownloadItemMgr::instance()->pool().waitForDone();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    lmtest::PortalFixture portal;
};

} // namespace

TEST(TranslatePipeList, EachPartTranslatedAndJoinedAgain)
{
    const struct {
        std::optional<std::string> language;
        const char *shown;
    } cases[] = {{std::nullopt, ""}, {"", ""}, {"中文", "中文"}, {"中文|英文", "中文|英文"}, {"a||b", "a||b"}};
    for (const auto &c : cases) {
        dadezo::Game g;
        g.language = c.language;
        EXPECT_EQ(translatePipeList(g), QString::fromUtf8(c.shown)) << c.language.value_or("(absent)");
    }
}

// Worked numbers: 1200x1600 with 850 available gives width 600 and height 800 (600*1600/1200).
// With 800 available the height is held to 750 and the width follows as 562 (750*1200/1600=562.5,
// truncated). 1920x1080 gives 600x337 (600*1080/1920=337.5). A zero side falls back to 600x450.
TEST(PictureDialog, ViewerSizeFollowsTheFirstPictureAndTheScreen)
{
    const struct {
        QSize picture;
        int available;
        QSize size;
    } cases[] = {
        {{1200, 1600}, 850, {600, 800}},
        {{1200, 1600}, 800, {562, 750}},
        {{1920, 1080}, 1080, {600, 337}},
        {{0, 0}, 1080, {600, 450}}, // a picture that cannot be decoded
        {{100, 0}, 1080, {600, 450}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PictureDialog::viewerSize(c.picture, c.available), c.size) << c.picture.width() << "x" << c.picture.height();
}

TEST(PictureDialog, StartsAtTheClickedPictureAndWrapsWithOne)
{
    QList<BannerItem> pictures;
    for (QColor colour : {Qt::red, Qt::green, Qt::blue}) {
        BannerItem item;
        QPixmap p(400, 300);
        p.fill(colour);
        item.pixmap = p;
        pictures << item;
    }
    for (int index : {0, 2}) {
        PictureDialog viewer("Crystal Tale", pictures, index);
        EXPECT_EQ(viewer.windowTitle(), "Crystal Tale");
        EXPECT_EQ(viewer.size().width(), 600);
        ASSERT_TRUE(lmtest::waitUntil([&] { return viewer.form()->wigBanner->currentIndex == index; }));
        // After 30 ms the index has not moved, so the viewer does not advance by itself.
        QTest::qWait(30); // no automatic advance
        EXPECT_EQ(viewer.form()->wigBanner->currentIndex, index);
    }
    PictureDialog single("one", pictures.mid(0, 1), 0);
    ASSERT_TRUE(lmtest::waitUntil([&] { return single.form()->wigBanner->currentIndex == 0; }));
    // With one picture, next() leaves the index at 0.
    single.form()->wigBanner->next();
    EXPECT_EQ(single.form()->wigBanner->currentIndex, 0);
}

TEST_F(GameInfo, FillsTheFormFromTheRecord)
{
    dadezo::Game g = record();
    // Size "0" still shows as 0M, and an absent original name shows as an empty label.
    g.size = "0";
    g.orgname.reset();
    GameInfoDialog dialog(g);
    auto *ui = dialog.form();
    EXPECT_EQ(dialog.windowTitle(), "游戏信息");
    EXPECT_EQ(ui->lblGameName->text(), "Crystal Tale");
    EXPECT_EQ(ui->lblOriginalName->text(), "");
    EXPECT_EQ(ui->lblSize->text(), "0M");
    EXPECT_EQ(ui->lblEmuType->text(), "PS");
    EXPECT_EQ(ui->lblCategory->text(), "RPG");
    EXPECT_EQ(ui->lblLanguage->text(), "中文|英文");
    EXPECT_EQ(ui->edtDesc->toPlainText(), "A tale.");
    EXPECT_EQ(ui->rating->count, 4);
    EXPECT_EQ(ui->btnStart->itemType, ITEM_GAME);
    // typeId is the record's gameid string read as a number.
    EXPECT_EQ(ui->btnStart->typeId, 1000001u);
    EXPECT_EQ(ui->btnStart->state(), QProgressButton::Get); // not in the library
    // No screenshots: an empty strip of 120 + 16.
    EXPECT_TRUE(dialog.pictures().isEmpty());
    EXPECT_EQ(ui->wigBanner->maximumHeight(), 136);
    EXPECT_EQ(ui->wigBanner->arrangement, QtCarousel::Strip);
    // The icon arrives through the download pool, so it is only checked after settling.
    settle();
    EXPECT_FALSE(ui->lblIco->pixmap().isNull());
}

TEST_F(GameInfo, ScreenshotsInArrivalOrderWithTheTileOfTheFirstOne)
{
    // Screenshot 3 (portrait) arrives first, then 1, then 2 (the server holds 1 and 2 back).
    lmtest::FileOptions slow;
    // Per-chunk delays of 400 and 800 ms make the pictures arrive in the order 3, 1, 2.
    slow.chunkDelayMs = 400;
    lmtest::FileOptions slower;
    slower.chunkDelayMs = 800;
    portal.serveFile("/s/1.png", lmtest::pngBytes(640, 360, Qt::red), slow);
    portal.serveFile("/s/2.png", lmtest::pngBytes(640, 360, Qt::green), slower);
    portal.serveFile("/s/3.png", lmtest::pngBytes(300, 500, Qt::blue));
    dadezo::Game g = record();
    g.allscreens = std::vector<std::string>{"/s/1.png", "/s/2.png", "/s/3.png"};
    GameInfoDialog dialog(g);
    ASSERT_TRUE(lmtest::waitUntil([&] { return dialog.pictures().size() == 3; }));
    QList<QRgb> colours;
    for (const BannerItem &item : dialog.pictures())
        colours << QImage(item.data.toString()).pixel(0, 0);
    EXPECT_EQ(colours, (QList<QRgb>{QColor(Qt::blue).rgb(), QColor(Qt::red).rgb(), QColor(Qt::green).rgb()}));
    QtCarousel *banner = dialog.form()->wigBanner;
    EXPECT_EQ(banner->items.size(), 3);
    // Every tile takes the portrait shape of the first arrival, landscape pictures cropped to it.
    EXPECT_EQ(banner->itemSize, QSize(120, 180));
    EXPECT_EQ(banner->maximumHeight(), 196);
    for (const BannerItem &item : dialog.pictures())
        EXPECT_EQ(item.pixmap.size(), QSize(240, 360)); // rounded pictures are twice the size
    ASSERT_TRUE(lmtest::waitUntil([&] { return banner->currentIndex == 0; }));

    QRgb shown = 0;
    lmtest::onNextModal([&](QDialog *d) {
        auto *viewer = qobject_cast<PictureDialog *>(d);
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(lmtest::waitUntil([&] { return viewer->form()->wigBanner->currentIndex == 0; }));
        shown = viewer->form()->wigBanner->items.at(0).pixmap.toImage().pixel(0, 0);
        EXPECT_EQ(viewer->form()->wigBanner->items.at(0).pixmap.size(), QSize(300, 500)); // whole, not the tile
    });
    // The click opens the viewer modally; the onNextModal callback runs while it is open and
    // records the whole blue picture, the first arrival, at its full 300x500.
    dialog.onCarouselClicked(0, {});
    EXPECT_EQ(shown, QColor(Qt::blue).rgb());
}

TEST(GameInfoTiles, APortraitFirstPictureGivesPortraitTiles)
{
    // Taller than wide gives 120x180; wider or square gives 180x120.
    EXPECT_EQ(GameInfoDialog::tileSizeFor(QSize(300, 500)), QSize(120, 180));
    EXPECT_EQ(GameInfoDialog::tileSizeFor(QSize(500, 300)), QSize(180, 120));
    EXPECT_EQ(GameInfoDialog::tileSizeFor(QSize(400, 400)), QSize(180, 120));
}

TEST_F(GameInfo, AScreenshotThatIsNoPictureIsSkippedAndTheOthersShow)
{
    // Bytes that do not decode, a good portrait picture, and a path the server does not serve.
    portal.serveFile("/s/bad.png", "not a picture");
    portal.serveFile("/s/good.png", lmtest::pngBytes(300, 500, Qt::blue));
    dadezo::Game g = record();
    g.allscreens = std::vector<std::string>{"/s/bad.png", "/s/good.png", "/s/missing.png"};
    GameInfoDialog dialog(g);
    settle();
    ASSERT_TRUE(lmtest::waitUntil([&] { return dialog.pictures().size() == 1; }));
    // Settling again after the wait shows that the later failures add nothing; the tile shape
    // comes from the good picture, since the bad one is skipped.
    settle();
    EXPECT_EQ(dialog.pictures().size(), 1);
    EXPECT_EQ(dialog.form()->wigBanner->items.size(), 1);
    EXPECT_EQ(dialog.form()->wigBanner->itemSize, QSize(120, 180));
    EXPECT_EQ(dialog.form()->wigBanner->maximumHeight(), 196);
}

TEST_F(GameInfo, ClickingAScreenshotOpensTheViewerOnItAndTheButtonStartsTheRoad)
{
    portal.serveFile("/s/1.png", lmtest::pngBytes(640, 360, Qt::red));
    dadezo::Game g = record();
    g.allscreens = std::vector<std::string>{"/s/1.png"};
    GameInfoDialog dialog(g);
    ASSERT_TRUE(lmtest::waitUntil([&] { return dialog.pictures().size() == 1; }));

    QString title;
    QSize shown;
    lmtest::onNextModal([&](QDialog *d) {
        auto *viewer = qobject_cast<PictureDialog *>(d);
        ASSERT_NE(viewer, nullptr);
        title = viewer->windowTitle();
        ASSERT_TRUE(lmtest::waitUntil([&] { return viewer->form()->wigBanner->currentIndex == 0; }));
        shown = viewer->form()->wigBanner->items.first().pixmap.size();
    });
    dialog.onCarouselClicked(0, {});
    EXPECT_EQ(title, "Crystal Tale");
    EXPECT_EQ(shown, QSize(640, 360)); // the whole picture, not the tile

    db::Game started;
    ProgressButton *button = nullptr;
    // The hook replaces the button's usual action, receiving the db::Game row built from the
    // record (id 1000001 from the gameid string) and the button itself. It is cleared right after
    // the click.
    GameInfoDialog::gameButtonRoad = [&](const db::Game &row, ProgressButton *b) {
        started = row;
        button = b;
    };
    dialog.show();
    QTest::mouseClick(dialog.form()->btnStart, Qt::LeftButton);
    GameInfoDialog::gameButtonRoad = {};
    EXPECT_EQ(started.id, 1000001);
    EXPECT_EQ(started.name, "Crystal Tale");
    EXPECT_EQ(button, dialog.form()->btnStart);
}

TEST_F(GameInfo, ShowGameInfoOpensTheDialogWithThePortalsRecord)
{
    portal.serveFile("/s/1.png", lmtest::pngBytes(640, 360, Qt::red));
    portal.handle("POST", "/clientapi/", [](const httplib::Request &req, httplib::Response &res) {
        httplib::Params form;
        // The gameid is read from the form-encoded body; only 1000001 is known, and any other id
        // gets status 0 with a message.
        httplib::detail::parse_query_text(req.body, form);
        const std::string id = form.count("gameid") ? form.find("gameid")->second : "";
        nlohmann::json game = {{"gameid", id}, {"gamename", "Crystal Tale"},
                               {"categoryshortname", "RPG"},                 {"emulatorid", "119"},
                               {"emulatorshortname", "PS"},                  {"icon", "/images/icon/1.png"},
                               {"size", "125"},                              {"needsize", 0},
                               {"allscreens", {"/s/1.png"}}};
        const bool known = id == "1000001";
        res.set_content(known ? nlohmann::json{{"status", 1}, {"gameinfo", game}}.dump()
                              : nlohmann::json{{"status", 0}, {"msg", "游戏不存在"}}.dump(),
                        "application/json");
    });
    lmtest::ToastRecorder toasts;
    QWidget parent;
    parent.resize(800, 600);
    parent.show();

    QString name;
    int pictures = 0;
    lmtest::onNextModal([&](QDialog *d) {
        auto *info = qobject_cast<GameInfoDialog *>(d);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->parentWidget(), &parent);
        name = info->form()->lblGameName->text();
        // The wait's result is not asserted here; the picture count read next carries the check.
        lmtest::waitUntil([&] { return info->pictures().size() == 1; });
        pictures = static_cast<int>(info->pictures().size());
    });
    LmUtil::showGameInfo(1000001, &parent);
    EXPECT_EQ(name, "Crystal Tale");
    EXPECT_EQ(pictures, 1);
    EXPECT_TRUE(toasts.toasts.empty());
    EXPECT_TRUE(parent.findChildren<LoadingWidget2 *>().isEmpty());

    LogCapture log;
    // For an unknown id no dialog opens: one toast of type 3 shows the server's msg, one log line
    // records it with the id, and no modal widget or loading widget remains.
    LmUtil::showGameInfo(42, &parent);
    ASSERT_EQ(toasts.toasts.size(), 1u);
    EXPECT_EQ(toasts.toasts[0].first, 3);
    EXPECT_EQ(toasts.toasts[0].second, "游戏不存在");
    EXPECT_EQ(log.matching("get game info fail. errorString 游戏不存在, gameId 42").size(), 1u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(parent.findChildren<LoadingWidget2 *>().isEmpty());
}
