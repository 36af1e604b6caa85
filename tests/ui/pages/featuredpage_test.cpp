// The featured page with records of the test's own; banner pictures from a local portal.
#include "app/dialogseams.h"
#include "db/dbutil.h"
#include "eventwait.h"
#include "pngbytes.h"
#include "portaltest.h"
#include "ui/pages/featuredwidget.h"
#include "ui/pages/gamecards.h"
#include "ui/widgets/qtfclabel.h"
#include "ui/widgets/qtstarrating.h"
#include "ui_featuredwidget.h"
#include "urlrecorder.h"
#include "utils/lmutil.h"

#include <QDesktopServices>
#include <QTest>

namespace {

// Builds a portal record with the id as a decimal string and a fixed emulator id and short name;
// the rating is set only when one is given, so a record without it keeps the type's default.
dadezo::Game record(int id, const char *name, const char *rating = nullptr)
{
    dadezo::Game g;
    g.gameid = std::to_string(id);
    g.gamename = name;
    g.emulatorid = "125";
    g.emulatorshortname = "FC";
    if (rating)
        g.rating = rating;
    return g;
}

// Each test gets the local portal from PortalTest, a fresh database, and one record set in
// `featured`. The tests hand that set to a new FeaturedWidget; the shooting list is never filled,
// so it stays unset.
class FeaturedPage : public PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // The database path must be set before DbUtil::init(), and a new temporary folder per test
        // keeps rows from leaking between tests.
        DbUtil::setDbPath((lmtest::makeTempDir("db") / "lumora.db").string());
        ASSERT_TRUE(DbUtil::init());
        LmUtil::initGlide();
        featured.game_list_hot = std::vector{record(1000001, "week")};
        featured.game_list_totalhot = std::vector{record(1000002, "total"), record(1000003, "total 2")};
        featured.game_list_fight = std::vector{record(1000004, "fight")};
        featured.game_list_recommend = std::vector{record(1000005, "recommended")};
        // Only the first new game has a rating; the test reads "4.5" back as 4 stars and the
        // unrated one as 0.
        featured.game_list_new = std::vector{record(1000006, "new", "4.5"), record(1000007, "new 2")};
    }
    void TearDown() override
    {
        // Resetting the seams drops hooks that capture test locals, and the queued events run
        // before the portal fixture is torn down.
        dialogSeams() = {};
        QCoreApplication::processEvents();
        PortalTest::TearDown();
    }
    // Every row is expected to carry an AbstractItem widget; a row without one would make the cast
    // null and the call crash.
    QStringList names(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << QString::fromStdString(qobject_cast<AbstractItem *>(list->itemWidget(list->item(i)))->game()->name);
        return out;
    }
    dadezo::FeaturedPage featured;
};

TEST_F(FeaturedPage, ListsFillFromTheRecordsAndTheTabsSwitchTheHotList)
{
    FeaturedWidget page;
    Ui::FeaturedWidget *ui = page.form();
    // An empty banner list leaves the carousel with no items and its timer stopped.
    page.setData(featured, {}); // no banners
    // The page's httpSuccessful signal is emitted by hand here, in place of a finished request,
    // before the lists are checked.
    emit page.httpSuccessful();
    EXPECT_TRUE(ui->wigBanner->items.isEmpty());
    EXPECT_FALSE(ui->wigBanner->timer.isActive());
    EXPECT_EQ(names(ui->lstWeek), QStringList({"week"}));
    EXPECT_EQ(names(ui->lstMonth), QStringList({"total", "total 2"}));
    // The hot list starts on the total ranking, the same records as lstMonth.
    EXPECT_EQ(names(ui->lstHot), QStringList({"total", "total 2"}));
    EXPECT_EQ(names(ui->lstLM), QStringList({"recommended"}));
    EXPECT_EQ(names(ui->lstNew), QStringList({"new", "new 2"}));
    EXPECT_NE(qobject_cast<RankItem *>(ui->lstWeek->itemWidget(ui->lstWeek->item(0))), nullptr);
    auto *fresh = qobject_cast<NewItem *>(ui->lstNew->itemWidget(ui->lstNew->item(0)));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->rating()->count, 4);
    EXPECT_EQ(qobject_cast<NewItem *>(ui->lstNew->itemWidget(ui->lstNew->item(1)))->rating()->count, 0);

    QTest::mouseClick(ui->btnGrappleRank, Qt::LeftButton);
    EXPECT_EQ(names(ui->lstHot), QStringList({"fight"}));
    // game_list_shoot was never set, so this tab empties the hot list rather than keeping the
    // previous one.
    QTest::mouseClick(ui->btnShootRank, Qt::LeftButton); // a missing list shows nothing
    EXPECT_TRUE(names(ui->lstHot).isEmpty());
    QTest::mouseClick(ui->btnTotalRank, Qt::LeftButton);
    EXPECT_EQ(names(ui->lstHot), QStringList({"total", "total 2"}));
}

TEST_F(FeaturedPage, ABannerWhosePictureFailsIsLeftOutAndClicksOpenGamesOrWebAddresses)
{
    portal.answer("GET", "/b/1.png", lmtest::reply(200, lmtest::pngBytes(32, 16, Qt::red), "image/png"));
    // This picture answers 404, so its banner is left out and only two of the three banners reach
    // the carousel.
    portal.answer("GET", "/b/2.png", lmtest::reply(404, "", "text/plain"));
    portal.answer("GET", "/b/3.png", lmtest::reply(200, lmtest::pngBytes(32, 16, Qt::red), "image/png"));
    dadezo::BannerList banners;
    // Fields are the game id, the picture address, the kind (1 opens the game, 2 a web address)
    // and the address. A bare path like "/b/1.png" is fetched from the portal just as the full
    // address is.
    banners.data = {{1000009, "/b/1.png", 1, std::nullopt},
                    {std::nullopt, "/b/2.png", 1, std::nullopt},
                    {std::nullopt, portal.baseUrl() + "/b/3.png", 2, std::string("https://example.org/x")}};
    FeaturedWidget page;
    QtCarousel *carousel = page.form()->wigBanner;
    page.setData(featured, banners);
    emit page.httpSuccessful();
    // Pictures load asynchronously, so the test waits for the carousel to hold both good banners.
    ASSERT_TRUE(lmtest::waitUntil([&] { return carousel->items.size() == 2; }));

    std::vector<int64_t> infos;
    dialogSeams().showGameInfo = [&](std::int64_t id) { infos.push_back(id); };
    UrlRecorder urls;
    // The recorder takes over http, https and file, so no browser opens, and a file address passed
    // to QDesktopServices::openUrl would be recorded too.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, &urls, "open");
    for (const BannerItem &item : carousel->items)
        page.onBannerItemClicked(0, item.data);
    EXPECT_EQ(infos, std::vector<int64_t>{1000009});
    ASSERT_EQ(urls.urls.size(), 1);
    EXPECT_EQ(urls.urls[0].toString(), "https://example.org/x");

    // A game banner without its id only logs; a script address is never opened.
    page.onBannerItemClicked(0, FeaturedWidget::bannerData({std::nullopt, "", 1, std::nullopt}));
    page.onBannerItemClicked(0, FeaturedWidget::bannerData({std::nullopt, "", 2, std::string("file:///etc/passwd")}));
    page.onBannerItemClicked(0, QVariant());
    EXPECT_EQ(infos.size(), 1u);
    EXPECT_EQ(urls.urls.size(), 1);
    // Handlers point at the stack recorder, so they are removed before it goes out of scope.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
}

TEST_F(FeaturedPage, PicturesOnAnotherHostShowInTheBannersAndOnTheCards)
{
    // The records name a content-delivery host beside the image host: another loopback address.
    lmtest::PortalFixture cdn(lmtest::PortalFixture::Scheme::Http, "127.0.0.2");
    ASSERT_TRUE(cdn.running());
    cdn.serveFile("/banner.gif", lmtest::redGifBytes());
    cdn.serveFile("/icon.png", lmtest::pngBytes(16, 12, Qt::green));
    dadezo::BannerList banners;
    banners.data = {{1000009, cdn.baseUrl() + "/banner.gif", 1, std::nullopt}};
    // `game_list_recommend` is an optional, so `->front()` reaches its first record.
    featured.game_list_recommend->front().icon = cdn.baseUrl() + "/icon.png";
    FeaturedWidget page;
    page.setData(featured, banners);
    emit page.httpSuccessful();

    QtCarousel *carousel = page.form()->wigBanner;
    ASSERT_TRUE(lmtest::waitUntil([&] { return carousel->items.size() == 1; }));
    EXPECT_FALSE(carousel->items[0].pixmap.isNull());
    QListWidget *list = page.form()->lstLM;
    auto *card = qobject_cast<AbstractItem *>(list->itemWidget(list->item(0)));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(lmtest::waitUntil([&] { return !card->coverLabel()->cover.isNull(); }));
    // The cover keeps the source size 16×12, and each picture is requested exactly once.
    EXPECT_EQ(card->coverLabel()->cover.size(), QSize(16, 12));
    EXPECT_EQ(cdn.hits("GET", "/banner.gif"), 1);
    EXPECT_EQ(cdn.hits("GET", "/icon.png"), 1);
}

} // namespace
