// The catalogue slots against a local portal: what each answer carries, byte for byte, and what
// reaches the portal.
#include "eventwait.h"
#include "app/dialogseams.h"
#include "bridgefixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// One portal game with the required members, a few optional ones (one null) and one the record
// does not know; and its JSON form for the page.
const char *const kPortalGame =
    R"({"categoryshortname":"ACT","emulatorid":"119","emulatorshortname":"PS","gameid":"5","gamename":"晶石传说",)"
    R"("icon":"/i/5.png","size":"1.2G","needsize":3,"allscreens":["/s/1.png","/s/2.png"],"description":"好玩",)"
    R"("playurl":"","bad":null,"extra":1})";
// Page form of kPortalGame: every member the record knows, in sorted order, with absent ones as
// null. "extra" is dropped, while "bad" stays null, "needsize" stays a number and "playurl" an
// empty string.
const char *const kPageGame =
    R"({"allscreens":["/s/1.png","/s/2.png"],"app_alias_name":null,"bad":null,"carfreestr":null,"categoryid":null,)"
    R"("categoryshortname":"ACT","description":"好玩","directx":null,"dotnet":null,"download_price":null,)"
    R"("downloads":null,"emucore":null,"emulatorid":"119","emulatorshortname":"PS","fbnname":null,"fee":null,)"
    R"("fid":null,"filename":null,"filesize":null,"gameid":"5","gamename":"晶石传说","good":null,"icon":"/i/5.png",)"
    R"("is_comment":null,"is_control":null,"is_copyright":null,"is_download":null,"is_fight":null,"is_handle":null,)"
    R"("is_ol":null,"is_pk":null,"is_pthrough":null,"is_try":null,"isrootdir":null,"language":null,"max":null,)"
    R"("min":null,"needsize":3,"orgname":null,"package_name":null,"pcver":null,"playurl":"","rating":null,)"
    R"("req_device_version":null,"req_system_version":null,"share_reason":null,"size":"1.2G",)"
    R"("start_sell_time":null,"storeurl":null,"topicon":null,"tv_icon":null,"uid":null,"updatedtime":null,)"
    R"("username":null,"vcver":null,"version":null,"versioncode":null,"video_thumbnail":null,"video_url":null,)"
    R"("vr":null})";

// countMember is spliced in after the list, so "" leaves out the count; e.g.
// gameList(R"(,"count":"12")", "") ends ..."gamelist":[],"count":"12"}.
std::string gameList(const std::string &countMember, const std::string &games)
{
    return R"({"status":1,"msg":"","categorygroup":[{"count":"3","id":"7","name":"动作"}],"emulatorgroup":[],)"
           R"("languagegroup":[{"count":"2","id":"1","name":"中文"}],"gamelist":[)" +
           games + "]" + countMember + "}";
}

TEST_F(BridgeTest, FeaturedCarriesNullForMissingPartsAndAsksForTheCarouselOnlyAfterIt)
{
    QSignalSpy featured(bridge.get(), &AppBridge::featuredLoaded);
    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    // The carousel reply is ready from the start, so the hit count shows whether the bridge asked
    // for it.
    portal.answer("GET", "/index/index/getAdList/",
                  lmtest::reply(200, R"({"code":1,"data":[{"game_id":7,"img_url":"/b.png","turn_type":1},)"
                                     R"({"img_url":"/c.png","turn_type":2,"turn_url":"https://x.org/"}]})"));

    // A status other than 1 fails with the portal's msg and stops before any carousel request.
    onAction("pc_index", R"({"status":0,"msg":"维护中"})");
    bridge->loadFeatured();
    LM_TRY_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "维护中");
    EXPECT_EQ(portal.hits("GET", "/index/index/getAdList/"), 0);

    // Only game_top, game_list_hot, special_list and ads_index_left are given; every other list
    // comes out as null.
    onAction("pc_index", std::string(R"({"status":1,"game_top":)") + kPortalGame +
                             R"(,"game_list_hot":[],"special_list":[{"commentcount":4,"name":"专题","id":"9"}],)"
                             R"("ads_index_left":[{"title":"广告","target":"https://ad.example/"}]})");
    bridge->loadFeatured();
    LM_TRY_EQ(featured.size(), 1);
    EXPECT_EQ(featured.at(0).at(0).toString(),
              QString::fromUtf8(
                  R"({"ads_index_gamedetail":null,"ads_index_left":[{"action":null,"ad_id":null,"attach_id":null,)"
                  R"("desc":null,"device":null,"group_id":null,"icon":null,"id":null,"needlogin":null,"order_num":null,)"
                  R"("target":"https://ad.example/","title":"广告","version":null}],"game_list_action":null,)"
                  R"("game_list_fight":null,"game_list_hot":[],"game_list_new":null,"game_list_racing":null,)"
                  R"("game_list_recommend":null,"game_list_shoot":null,"game_list_totalhot":null,"game_top":)") +
                  QString::fromUtf8(kPageGame) +
                  QString::fromUtf8(R"(,"special_list":[{"banner":null,"commentcount":4,"count":null,"desc":null,)"
                                    R"("icon":null,"id":"9","name":"专题"}]})"));
    // Carousel entries also gain null for the members they lack, e.g. turn_url in the first entry
    // and game_id in the second.
    EXPECT_EQ(featured.at(0).at(1).toString(),
              R"({"code":1,"data":[{"game_id":7,"img_url":"/b.png","turn_type":1,"turn_url":null},)"
              R"({"game_id":null,"img_url":"/c.png","turn_type":2,"turn_url":"https://x.org/"}]})");
    // Still one, from the maintenance answer: the successful load emits no failure.
    EXPECT_EQ(failed.size(), 1);
}

TEST_F(BridgeTest, ClassifySearchClampsThePageSizeAndReadsTheCount)
{
    QSignalSpy loaded(bridge.get(), &AppBridge::classifyLoaded);
    // Page size 0 or -4 is sent as 8, 500 as 80, and 8, 20 and 80 pass unchanged. The count keeps
    // the leading digits ("12abc" gives 12), accepts a leading blank (" 7" gives 7), and gives 0
    // when it is absent, has no digits or overflows (99999999999).
    const struct {
        int pageSize;
        const char *sentPageSize;
        std::string countMember;
        int total;
    } cases[] = {
        {0, "8", R"(,"count":"12")", 12},     {500, "80", R"(,"count":"12abc")", 12},
        {-4, "8", R"(,"count":"abc")", 0},    {20, "20", "", 0},
        {8, "8", R"(,"count":"99999999999")", 0}, {80, "80", R"(,"count":" 7")", 7},
    };
    int page = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.countMember);
        onAction("gamelist", gameList(c.countMember, kPortalGame));
        // Each case its own page: a new request, never an answer from the response cache.
        bridge->classifySearch(++page, c.pageSize, "0", "119", 1, "0", "晶石");
        LM_TRY_EQ(loaded.size(), page);
        EXPECT_EQ(loaded.last().at(0).toString(), QString::fromUtf8("[") + QString::fromUtf8(kPageGame) + "]");
        EXPECT_EQ(loaded.last().at(1).toInt(), c.total);
        // The latest recorded portal call, as a map from parameter name to its sent value.
        const auto call = clientCalls().back();
        EXPECT_EQ(call.find("pagesize")->second, c.sentPageSize);
        EXPECT_EQ(call.find("page")->second, std::to_string(page));
        EXPECT_EQ(call.find("emulatorid")->second, "119");
        EXPECT_EQ(call.find("keyword")->second, "晶石");
        EXPECT_EQ(call.count("categoryid") + call.count("language"), 0u); // "0": no filter
    }

    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    // A status other than 1 fails with the portal's msg instead of loading.
    onAction("gamelist", R"({"status":3,"msg":"参数错误"})");
    bridge->classifySearch(99, 16, "0", "0", 0, "0", "");
    LM_TRY_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "参数错误");
}

TEST_F(BridgeTest, ClassifyFiltersTakeThePortalsGroupsAndTheLibrarysPlatforms)
{
    QSignalSpy loaded(bridge.get(), &AppBridge::classifyFiltersLoaded);
    onAction("gamelist", gameList("", ""));
    // The portal's emulatorgroup is empty here, so this platform list comes from the program
    // itself; only the leading "All" entry follows the language.
    const char *const platforms =
        R"({"id":"119","name":"PS"},{"id":"120","name":"GBA"},{"id":"121","name":"SFC"},{"id":"122","name":"MD"},)"
        R"({"id":"123","name":"MAME"},{"id":"124","name":"GBC"},{"id":"125","name":"FC"},)"
        R"({"id":"126","name":"ARCADE"},{"id":"127","name":"NDS"},{"id":"129","name":"PSP"},)"
        R"({"id":"130","name":"N64"},{"id":"131","name":"WSC"},{"id":"133","name":"DC"},{"id":"138","name":"PC"},)"
        R"({"id":"140","name":"WII"},{"id":"142","name":"PS2"},{"id":"146","name":"MAMEPlus"},)"
        R"({"id":"148","name":"PCE"}])";
    for (const int lang : {2, 1}) {
        appConfig->Lang = lang;
        bridge->loadClassifyFilters();
        // English runs first, so the signal count reaches 1 and then 2.
        LM_TRY_EQ(loaded.size(), lang == 2 ? 1 : 2);
        EXPECT_EQ(loaded.last().at(0).toString(), QString::fromUtf8(R"([{"count":"3","id":"7","name":"动作"}])"));
        EXPECT_EQ(loaded.last().at(1).toString(), QString::fromUtf8(R"([{"count":"2","id":"1","name":"中文"}])"));
        EXPECT_EQ(loaded.last().at(2).toString(),
                  QString::fromUtf8(lang == 2 ? R"([{"id":"0","name":"All"},)" : R"([{"id":"0","name":"全部"},)") +
                      QString::fromUtf8(platforms));
    }
}

TEST_F(BridgeTest, GameInfoContactAndFeedbackAnswerAsThePortalSays)
{
    QSignalSpy info(bridge.get(), &AppBridge::gameInfoLoaded);
    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    // Game info is converted to the same page form as a list entry.
    onAction("gameinfo", std::string(R"({"status":1,"gameinfo":)") + kPortalGame + "}");
    bridge->loadGameInfo(5);
    LM_TRY_EQ(info.size(), 1);
    EXPECT_EQ(info.at(0).at(0).toString(), QString::fromUtf8(kPageGame));
    onAction("gameinfo", R"({"status":-1,"msg":"游戏已下架"})");
    bridge->loadGameInfo(6);
    LM_TRY_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "游戏已下架");

    QSignalSpy contact(bridge.get(), &AppBridge::contactUsLoaded);
    // The contact answer comes back with its keys in sorted order.
    portal.answer("GET", "/api/index/contactus/",
                  lmtest::reply(200, R"({"website":"https://w.example","qq_group":"2","qq":"1","email":"a@b.c"})"));
    bridge->loadContactUs();
    LM_TRY_EQ(contact.size(), 1);
    EXPECT_EQ(contact.at(0).at(0).toString(),
              R"({"email":"a@b.c","qq":"1","qq_group":"2","website":"https://w.example"})");
    { // A portal that does not answer at all: an empty object, never failed.
        std::string closed;
        {
            // A fixture created and destroyed at once leaves an address where nothing listens.
            lmtest::PortalFixture gone;
            closed = gone.baseUrl();
        }
        setPortalUrls({closed, closed, closed, closed, ""});
        // A fresh cache folder means an earlier contact answer cannot be served instead.
        ResponseCache::setFolderForTesting(lmtest::makeTempDir("cache")); // nothing cached either
        bridge->loadContactUs();
        LM_TRY_EQ(contact.size(), 2);
        // An unreachable portal gives "{}" on contactUsLoaded and leaves failed untouched.
        EXPECT_EQ(contact.at(1).at(0).toString(), "{}");
        const std::string base = portal.baseUrl();
        // Restores the live portal for the feedback requests below.
        setPortalUrls({base, base, base, base, ""});
    }

    QSignalSpy feedback(bridge.get(), &AppBridge::feedbackResult);
    // Scripted answers are served in order: two successes, then a code 0 with the portal's
    // message.
    portal.script("POST", "/index/index/feedback/",
                  {lmtest::reply(200, R"({"code":1,"msg":"ok"})"), lmtest::reply(200, R"({"code":1,"msg":"ok"})"),
                   lmtest::reply(200, R"({"code":0,"msg":"太频繁"})")});
    // Lang 2 picks the English thank-you, and Lang 1 the Chinese one; a refusal passes the
    // portal's msg with false.
    appConfig->Lang = 2;
    bridge->submitFeedback("卡顿", "");
    LM_TRY_EQ(feedback.size(), 1);
    appConfig->Lang = 1;
    bridge->submitFeedback("卡顿", "12345");
    LM_TRY_EQ(feedback.size(), 2);
    bridge->submitFeedback("卡顿", "12345");
    LM_TRY_EQ(feedback.size(), 3);
    EXPECT_TRUE(feedback.at(0).at(0).toBool());
    EXPECT_EQ(feedback.at(0).at(1).toString(), "Feedback submitted. Thank you!");
    EXPECT_EQ(feedback.at(1).at(1).toString(), QString::fromUtf8("反馈已提交，感谢您的支持！"));
    EXPECT_FALSE(feedback.at(2).at(0).toBool());
    EXPECT_EQ(feedback.at(2).at(1).toString(), QString::fromUtf8("太频繁"));
    // A refused feedback reports through feedbackResult only; failed is still at one, from the
    // missing game.
    EXPECT_EQ(failed.size(), 1);

    const auto sent = portal.requests("POST", "/index/index/feedback/");
    ASSERT_EQ(sent.size(), 3u);
    // Returns the content of the named multipart part, or "<absent>" when the request has none.
    const auto part = [](const lmtest::RecordedRequest &request, const std::string &name) {
        for (const auto &p : request.parts)
            if (p.name == name)
                return p.content;
        return std::string("<absent>");
    };
    EXPECT_EQ(part(sent[0], "desc"), "卡顿");
    EXPECT_EQ(part(sent[0], "qq"), "<absent>"); // an empty contact sends no "qq"
    EXPECT_EQ(part(sent[1], "qq"), "12345");
    // No mobile or attach parts are ever sent, even when a contact is given.
    EXPECT_EQ(part(sent[1], "mobile") + part(sent[1], "attach"), "<absent><absent>");
}

TEST_F(BridgeTest, ShowGameInfoOpensTheNativeDisplay)
{
    std::vector<std::int64_t> shown;
    // The seam records the requested ids and is cleared before the check, so later tests see no
    // handler.
    dialogSeams().showGameInfo = [&shown](std::int64_t id) { shown.push_back(id); };
    bridge->showGameInfo(42);
    dialogSeams().showGameInfo = {};
    EXPECT_EQ(shown, std::vector<std::int64_t>{42});
}

} // namespace
