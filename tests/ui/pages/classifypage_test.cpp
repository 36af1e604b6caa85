// The classify page against a local portal that answers the catalogue requests.
#include "app/signalmgr.h"
#include "db/dbutil.h"
#include "dialogtest.h"
#include "portaltest.h"
#include "ui/pages/classifywidget.h"
#include "ui/pages/gamecards.h"
#include "ui/widgets/qtpagination.h"
#include "ui_classifywidget.h"

#include <QKeyEvent>
#include <QStringListModel>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// A field of the request's form body; "<absent>" when it was not sent.
std::string field(const httplib::Request &req, const char *key)
{
    // Parses the whole form body again on each call; the "<absent>" marker lets the tests tell a
    // field that was never sent apart from one sent empty.
    httplib::Params params;
    httplib::detail::parse_query_text(req.body, params);
    const auto found = params.find(key);
    return found != params.end() ? found->second : std::string("<absent>");
}

// Every record carries the same category and emulator fields, and only the id and name change; the
// id is sent as a string, as the portal sends it.
json gameRecord(int id, const std::string &name)
{
    return {{"categoryshortname", "ACT"}, {"emulatorid", "125"},  {"emulatorshortname", "FC"}, {"gameid", std::to_string(id)},
            {"gamename", name},           {"icon", ""},           {"needsize", 1},             {"size", "12"}};
}

// Runs the portal handler on the server's thread and reads the recorded searches on the test
// thread, so both sides go through the mutex.
class ClassifyPage : public PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // Gives each test a new database in its own temporary folder, so search histories and
        // settings never carry over between tests.
        DbUtil::setDbPath((lmtest::makeTempDir("db") / "lumora.db").string());
        ASSERT_TRUE(DbUtil::init());
        hub = std::make_unique<SignalMgr>();
        // Every answer is asked for again: the cached one is always a day old.
        ResponseCache::setClockForTesting([] {
            // The counter is static and atomic, so every read, from any thread and in any test of
            // the process, is 86400 later than the one before; a cached answer therefore always
            // looks stale.
            static std::atomic<std::int64_t> now{4102444800};
            return now += 86400;
        });
        // Routes requests by form field: any action other than "gamelist" gets an empty success, a
        // page size of "1" marks the filter load, and everything else is a search that is recorded
        // and answered.
        portal.handle("POST", "/clientapi/", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(mutex);
            if (field(req, "action") != "gamelist") {
                res.set_content(R"({"status":1,"data":[]})", "application/json");
                return;
            }
            // The filter load returns whatever filterAnswer and filterStatus hold at that moment,
            // so a test can make a later load fail by setting filterStatus to 500.
            if (field(req, "pagesize") == "1") {
                res.set_content(filterAnswer, "application/json");
                res.status = filterStatus;
                return;
            }
            // Returns before recording, so a failed search never shows up in sent().
            if (failSearches) {
                res.status = 500;
                return;
            }
            searches.push_back({field(req, "page"), field(req, "keyword"), field(req, "categoryid"),
                                field(req, "language"), field(req, "emulatorid"), field(req, "orderby")});
            const std::string keyword = field(req, "keyword");
            // "slow" gets five games after a 600 ms wait and every other keyword gets three; this
            // lets the late-answer test see which answer ended up in the list.
            const int count = keyword == "slow" ? 5 : 3;
            json games = json::array();
            for (int i = 0; i < count; ++i)
                games.push_back(gameRecord(1000100 + i, keyword + " " + std::to_string(i)));
            json answer{{"status", 1}, {"msg", ""}, {"categorygroup", json::array()}, {"emulatorgroup", json::array()},
                        {"languagegroup", json::array()}, {"gamelist", games}};
            // Leaving out count lets the test check that the pagination total falls back to 0.
            if (keyword != "nocount")
                answer["count"] = "95";
            if (keyword == "slow")
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            res.set_content(answer.dump(), "application/json");
        });
    }
    void TearDown() override
    {
        // Deletes the page before the portal stops, then drains deferred deletions so no queued
        // call reaches a destroyed fixture.
        page.reset();
        QCoreApplication::processEvents();
        PortalTest::TearDown();
    }
    struct Search {
        std::string page, keyword, category, language, emulator, order;
    };
    // Returns a copy taken under the lock, because the handler may append to the vector at the
    // same time.
    std::vector<Search> sent()
    {
        std::lock_guard lock(mutex);
        return searches;
    }
    QStringList texts(QComboBox *combo)
    {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    }
    // Assumes each list row holds an AbstractItem card with a game; a row without one would
    // dereference null.
    QStringList names()
    {
        QStringList list;
        for (int i = 0; i < page->form()->lstClassfy->count(); ++i) {
            auto *card = qobject_cast<AbstractItem *>(
                page->form()->lstClassfy->itemWidget(page->form()->lstClassfy->item(i)));
            list << QString::fromStdString(card->game()->name);
        }
        return list;
    }
    // ASSERT_EQ in a void helper only leaves the helper, so a failed load still lets the calling
    // test continue.
    void loadFilters()
    {
        page = std::make_unique<ClassifyWidget>();
        auto msg = std::make_shared<std::string>();
        ASSERT_EQ(page->initData(msg), 1);
        QCoreApplication::processEvents();
    }

    std::mutex mutex;
    std::vector<Search> searches;
    // Holds four language entries; the first test expects the combo to show only two of them,
    // after the all choice.
    std::string filterAnswer = json{{"status", 1},
                                    {"msg", ""},
                                    {"count", "1"},
                                    {"categorygroup", {{{"count", "3"}, {"id", "7"}, {"name", "动作"}},
                                                       {{"count", "2"}, {"id", "8"}, {"name", "射击"}}}},
                                    {"emulatorgroup", {{{"count", "3"}, {"id", "125"}, {"name", "FC"}}}},
                                    {"languagegroup", {{{"count", "1"}, {"id", "2"}, {"name", "英文"}},
                                                       {{"count", "1"}, {"id", "9"}, {"name", "德文"}},
                                                       {{"count", "1"}, {"id", "1"}, {"name", "简体中文"}},
                                                       {{"count", "1"}, {"id", "5"}, {"name", "日文 "}}}},
                                    {"gamelist", json::array()}}
                                   .dump();
    int filterStatus = 200;
    bool failSearches = false;
    std::unique_ptr<SignalMgr> hub;
    std::unique_ptr<ClassifyWidget> page;
    lmtest::ToastRecorder toasts;
};

TEST_F(ClassifyPage, TheFiltersOfferTheAllChoiceAndOnlyTheFourKnownLanguages)
{
    loadFilters();
    Ui::ClassifyWidget *ui = page->form();
    EXPECT_EQ(texts(ui->cbCategory), QStringList({"全部", "动作", "射击"}));
    EXPECT_EQ(ui->cbCategory->itemData(1).toString(), "7");
    EXPECT_EQ(texts(ui->cbLanguage), QStringList({"全部", "英文", "简体中文"}));
    EXPECT_EQ(texts(ui->cbOrder), QStringList({"推荐", "最新", "最热"}));
    EXPECT_EQ(ui->cbOrder->itemData(2).toString(), "2");
    // The one FC entry in emulatorgroup does not account for these 19 items or for PS at 119, so
    // the emulator combo is filled by the page itself.
    ASSERT_EQ(ui->cbEmulator->count(), 19);
    EXPECT_EQ(ui->cbEmulator->itemText(1), "PS");
    EXPECT_EQ(ui->cbEmulator->itemData(1).toInt(), 119);
    EXPECT_TRUE(texts(ui->cbEmulator).contains("MAMEPlus"));
    EXPECT_TRUE(sent().empty()); // filling the filters searches nothing

    // A failed load keeps what the filters show and hands the result on.
    filterStatus = 500;
    auto msg = std::make_shared<std::string>();
    // initData passes the HTTP status through, here 500, and the combos keep the three category
    // items loaded earlier.
    EXPECT_EQ(page->initData(msg), 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->cbCategory->count(), 3);
}

TEST_F(ClassifyPage, ResetSearchesOncePerChangedFilterAndTheKeywordRulesHold)
{
    loadFilters();
    Ui::ClassifyWidget *ui = page->form();
    // Each combo change starts its own search from page 1, which is why two changes lead to two
    // recorded searches.
    ui->cbCategory->setCurrentIndex(2);
    ui->cbEmulator->setCurrentIndex(1);
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[1].category, "8");
    EXPECT_EQ(sent()[1].emulator, "119");
    EXPECT_EQ(sent()[1].page, "1");
    ui->edtKeyword->setText("zelda");
    page->on_btnReset_clicked();
    EXPECT_EQ(sent().size(), 4u); // two combos changed: two searches
    EXPECT_TRUE(ui->edtKeyword->text().isEmpty());
    // Once the reset clears the filters, the search no longer sends category or emulator at all.
    EXPECT_EQ(sent()[3].category, "<absent>");
    EXPECT_EQ(sent()[3].emulator, "<absent>");

    // "|" does nothing at all; the history keeps the last five, newest first, once each.
    ui->edtKeyword->setText("a|b");
    page->on_btnSearch_clicked();
    // Nothing is sent and the history keeps only the "zelda" entry that the reset stored.
    EXPECT_EQ(sent().size(), 4u);
    // The reset searched with the keyword before clearing it.
    EXPECT_EQ(appConfig->SearchHistories, std::vector<std::string>{"zelda"});
    // Worked trace: after k1 to k6 the history holds k6 k5 k4 k3 k2, with k1 dropped; " k3 " is
    // trimmed to k3, sent as k3, and moved to the front, giving k3 k6 k5 k4 k2.
    for (const char *word : {"k1", "k2", "k3", "k4", "k5", "k6", " k3 "}) {
        ui->edtKeyword->setText(word);
        page->on_btnSearch_clicked();
    }
    EXPECT_EQ(sent().back().keyword, "k3");
    EXPECT_EQ(appConfig->SearchHistories, (std::vector<std::string>{"k3", "k6", "k5", "k4", "k2"}));

    // Backspace in the empty box opens the history and does not reach the box.
    ui->edtKeyword->clear();
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    // Returning true means the filter consumed the key, so the empty box never sees it.
    EXPECT_TRUE(page->eventFilter(ui->edtKeyword, &backspace));
    EXPECT_EQ(page->suggestions()->stringList(), QStringList({"k3", "k6", "k5", "k4", "k2"}));
    ui->edtKeyword->setText("x");
    // With text in the box the filter returns false and the key reaches the box as usual.
    EXPECT_FALSE(page->eventFilter(ui->edtKeyword, &backspace));
}

TEST_F(ClassifyPage, PagesComeFromThePaginationOnceEachAndTheCountSetsTheTotal)
{
    loadFilters();
    Ui::ClassifyWidget *ui = page->form();
    page->on_btnSearch_clicked();
    EXPECT_EQ(ui->pagination->total, 95);
    EXPECT_EQ(ui->pagination->pageSize, 40);
    EXPECT_EQ(names().size(), 3);
    // Pages 2, 2, then a new search and page 2 again make 2, 2, then 4 sends: the repeated page is
    // skipped only until a new search resets the shown page.
    emit ui->pagination->currentChanged(2);
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[1].page, "2");
    emit ui->pagination->currentChanged(2); // the page already shown
    EXPECT_EQ(sent().size(), 2u);
    page->on_btnSearch_clicked(); // the same page number counts again afterwards
    emit ui->pagination->currentChanged(2);
    EXPECT_EQ(sent().size(), 4u);

    ui->edtKeyword->setText("nocount");
    page->on_btnSearch_clicked();
    // The three games are still shown even though the missing count leaves the total at 0.
    EXPECT_EQ(ui->pagination->total, 0);
    EXPECT_EQ(names().size(), 3);

    // A mode change rebuilds the list with the other kind and stores the mode at once.
    emit hub->showModeChanged(0);
    // A new AppConfig read from the file proves the mode was written to disk at once, not only
    // held in memory.
    EXPECT_EQ(AppConfig(configPath).ShowMode, 0);
    EXPECT_TRUE(ui->tbSmallShow->isChecked());
    auto *first = ui->lstClassfy->itemWidget(ui->lstClassfy->item(0));
    EXPECT_NE(qobject_cast<GameItem2 *>(first), nullptr);
}

TEST_F(ClassifyPage, AnAnswerThatArrivesAfterANewerSearchBeganIsDropped)
{
    loadFilters();
    Ui::ClassifyWidget *ui = page->form();
    ui->edtKeyword->setText("slow");
    // While the slow search waits, the user starts another one.
    QTimer::singleShot(100, page.get(), [&] {
        ui->edtKeyword->setText("fast");
        page->on_btnSearch_clicked();
    });
    page->on_btnSearch_clicked();
    QCoreApplication::processEvents();
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(names(), QStringList({"fast 0", "fast 1", "fast 2"}));

    // A failed search keeps the list and says why.
    {
        // The handler reads failSearches on the server thread, so the write is taken under the
        // same mutex.
        std::lock_guard lock(mutex);
        failSearches = true;
    }
    ui->edtKeyword->setText("other");
    page->on_btnSearch_clicked();
    // The failed search leaves the three "fast" games from the earlier search in place.
    EXPECT_EQ(names().size(), 3);
    ASSERT_FALSE(toasts.toasts.empty());
    EXPECT_EQ(toasts.toasts.back().first, 3);
}

} // namespace
