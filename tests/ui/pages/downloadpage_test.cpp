// The download list page over a library of the test's own and a download manager without its
// scheduler: tasks stay where the test puts them and reports are sent by the test.
#include "app/dialogseams.h"
#include "app/gamefolder.h"
#include "app/signalmgr.h"
#include "db/dbutil.h"
#include "dialogtest.h"
#include "download/downloadmgr.h"
#include "portalfixture.h"
#include "portal/portalurls.h"
#include "portal/responsecache.h"
#include "tempenv.h"
#include "utils/appconfig.h"
#include "utils/lmutil.h"
#include "ui/pages/downloadmgrwidget.h"
#include "ui/pages/downloadwidget.h"
#include "ui/widgets/loadingwidget2.h"
#include "ui_downloadmgrwidget.h"
#include "ui_downloadwidget.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace {

class DownloadPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::filesystem::path root = lmtest::makeTempDir("db");
        DbUtil::setDbPath((root / "lumora.db").string());
        ASSERT_TRUE(DbUtil::init());
        settings = std::make_unique<AppConfig>((root / "lumora.cfg").string());
        appConfig = settings.get();
        appConfig->update([&](AppSettings &s) { s.RomPath = (root / "Games").string(); });
        mgr = std::make_unique<DownloadMgr>();
        hub = std::make_unique<SignalMgr>();
        LmUtil::initGlide();
    }
    void TearDown() override
    {
        appConfig = nullptr;
        dialogSeams().message = {};
        dialogSeams().openSettings = {};
        DownloadWidget::now = [] { return QDateTime::currentSecsSinceEpoch(); };
        QCoreApplication::processEvents();
    }
    // A game of the library with a paused task of its own, added the way the roads add it.
    void addGameTask(int64_t taskId)
    {
        db::Game game;
        game.id = 1000000 + taskId;
        game.emu_type = 125;
        game.name = "game " + std::to_string(taskId);
        ASSERT_TRUE(DbUtil::replace(game));
        auto task = std::make_shared<DownloadTask>();
        task->id = taskId;
        task->name = game.name;
        task->status = PAUSE;
        task->items.push_back(DownloadMgr::makeGameItem(game));
        ASSERT_TRUE(mgr->insertTask(task));
        QCoreApplication::processEvents();
    }
    // A paused emulator task (emulator tasks never need the game folder).
    void addEmulatorTask(int64_t taskId)
    {
        db::Emulator emulator;
        emulator.id = 2000000 + taskId;
        emulator.emu_type = 300 + taskId;
        emulator.name = "emulator" + std::to_string(taskId);
        auto task = std::make_shared<DownloadTask>();
        task->id = taskId;
        task->name = emulator.name;
        task->status = PAUSE;
        task->items.push_back(DownloadMgr::makeEmulatorItem(emulator));
        ASSERT_TRUE(mgr->insertTask(task));
        QCoreApplication::processEvents();
    }
    std::map<int64_t, int32_t> statuses()
    {
        std::map<int64_t, int32_t> out;
        std::vector<DownloadInfo> tasks;
        mgr->getTasks(tasks);
        for (const DownloadInfo &t : tasks)
            out[t.id] = t.status;
        return out;
    }
    DownloadInfo report(int64_t taskId, int32_t status, int64_t cache = 0, int64_t done = 0, int64_t total = 0)
    {
        DownloadInfo info;
        info.id = taskId;
        info.name = "game " + std::to_string(taskId);
        info.title = info.name;
        info.itemType = ITEM_GAME;
        info.typeId = static_cast<int32_t>(1000000 + taskId);
        info.status = status;
        info.cacheSize = cache;
        info.downloadSize = done;
        info.totalSize = total;
        return info;
    }
    void send(const DownloadInfo &info)
    {
        emit mgr->taskStatusChanged(info);
        QCoreApplication::processEvents();
    }
    static db::DownloadTask stored(int64_t taskId)
    {
        db::DownloadTask row;
        row.status = -1;
        DbUtil::getById(taskId, row);
        return row;
    }
    static QList<int64_t> shownIds(const DownloadMgrWidget &page)
    {
        QList<int64_t> ids;
        for (DownloadWidget *row : page.rows())
            ids << row->info().id;
        return ids;
    }

    std::unique_ptr<AppConfig> settings;
    std::unique_ptr<DownloadMgr> mgr;
    std::unique_ptr<SignalMgr> hub;
};

} // namespace

TEST(DownloadRows, ReportAndStoredRowMapEachOther)
{
    DownloadInfo info;
    info.id = 5, info.name = "n", info.title = "t", info.cacheSize = 10, info.downloadSize = 32, info.totalSize = 99;
    info.status = PAUSE, info.icon = "i.png", info.itemType = ITEM_EMULATOR, info.typeId = 77, info.startTime = 9;
    const db::DownloadTask row = toDbDownloadTask(info);
    EXPECT_EQ(row.name, "n");
    EXPECT_EQ(row.downloaded_size, 42);
    EXPECT_EQ(row.total_size, 99);
    EXPECT_EQ(row.item_type, ITEM_EMULATOR);
    EXPECT_EQ(row.tid, 77);
    const DownloadInfo back = toDownloadInfo(row);
    EXPECT_EQ(back.title, "n");
    EXPECT_EQ(back.cacheSize, 42);
    EXPECT_EQ(back.downloadSize, 0);
    EXPECT_EQ(back.startTime, 0);
    EXPECT_EQ(back.status, PAUSE);
    EXPECT_EQ(back.icon, "i.png");
}

TEST_F(DownloadPage, EveryChangeIsStoredOnTheShownPageOrNotAndRestoredAfterARestart)
{
    DownloadMgrWidget page;
    for (int64_t id = 1; id <= 11; ++id)
        addGameTask(id);
    // Each new task is stored at once; the first page shows the ten newest.
    EXPECT_EQ(stored(1).status, PAUSE);
    EXPECT_EQ(page.rows().size(), 10);
    EXPECT_FALSE(shownIds(page).contains(1));
    EXPECT_EQ(page.form()->pagination->total, 11);

    // Task 1 (not shown) and task 2 (shown) finish; task 3 fails; progress is never stored.
    send(report(1, DOWNLOADING, 100, 50, 1000));
    send(report(1, FINISHED, 0, 1000, 1000));
    send(report(2, FINISHED, 0, 1000, 1000));
    send(report(3, DOWNLOADING, 0, 500, 1000));
    EXPECT_EQ(stored(1).status, FINISHED);
    EXPECT_EQ(stored(1).downloaded_size, 1000);
    EXPECT_EQ(stored(2).status, FINISHED);
    EXPECT_EQ(stored(3).status, PAUSE);
    EXPECT_EQ(stored(3).downloaded_size, 0);

    // The application update is never recorded.
    DownloadInfo update = report(50, FINISHED);
    update.itemType = ITEM_UPDATE;
    send(update);
    emit mgr->itemAdded(update);
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(50).status, -1);

    // The next start takes the finished tasks back as finished, the rest as paused.
    mgr.reset();
    mgr = std::make_unique<DownloadMgr>();
    mgr->init();
    std::vector<DownloadInfo> tasks;
    mgr->getTasks(tasks);
    ASSERT_EQ(tasks.size(), 11u);
    for (const DownloadInfo &t : tasks)
        EXPECT_EQ(t.status, t.id <= 2 ? FINISHED : PAUSE) << t.id;
}

// A game whose component its installer left missing finished saying so; after a restart its row
// said a bare success in both lists, as the text was not stored.
TEST_F(DownloadPage, AFinishedTaskStillSaysWhatItLacksAfterARestart)
{
    const std::string missing = "缺少组件 Demo Runtime（安装程序未通过签名校验）";
    {
        DownloadMgrWidget page;
        addGameTask(1);
        addGameTask(2);
        DownloadInfo lacking = report(1, FINISHED, 0, 1000, 1000);
        lacking.statusText = missing;
        send(lacking);
        send(report(2, FINISHED, 0, 1000, 1000));
        EXPECT_EQ(stored(1).status_text, missing);
    }

    // The next start: the store brought in line, the manager's tasks and the widget list restored.
    mgr.reset();
    ASSERT_TRUE(DbUtil::init());
    mgr = std::make_unique<DownloadMgr>();
    mgr->init();
    std::vector<DownloadInfo> tasks; // what the page's list is sent
    mgr->getTasks(tasks);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].statusText, "");
    EXPECT_EQ(tasks[1].status, FINISHED);
    EXPECT_EQ(tasks[1].statusText, missing);

    DownloadMgrWidget page;
    ASSERT_EQ(shownIds(page), (QList<int64_t>{2, 1}));
    EXPECT_EQ(page.rows()[0]->form()->lblSpeed->text(), "下载成功");
    EXPECT_EQ(page.rows()[1]->form()->lblSpeed->text(), QString::fromStdString(missing));
}

TEST_F(DownloadPage, PagingAndRemovingTheOnlyRowOfTheLastPage)
{
    {
        DownloadMgrWidget recorder; // stores the rows of the tasks added
        for (int64_t id = 1; id <= 11; ++id)
            addGameTask(id);
    }
    DownloadMgrWidget page; // built from the stored rows
    EXPECT_EQ(page.rows().size(), 10);
    emit page.form()->pagination->currentChanged(2);
    page.form()->pagination->currentPage = 2;
    QCoreApplication::processEvents();
    ASSERT_EQ(shownIds(page), QList<int64_t>{1});

    lmtest::ToastRecorder toasts;
    page.rows().first()->form()->btnRemove->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(toasts.toasts.back(), std::make_pair(1, QString("删除成功")));
    EXPECT_EQ(stored(1).status, -1); // the manager deleted it
    EXPECT_EQ(page.rows().size(), 10);
    EXPECT_EQ(page.form()->pagination->currentPage, 1);
    EXPECT_EQ(page.form()->pagination->total, 10);
    EXPECT_TRUE(page.window()->findChildren<LoadingWidget2 *>().isEmpty());
}

TEST_F(DownloadPage, RemoveCheckedAndClearAll)
{
    DownloadMgrWidget page;
    for (int64_t id = 1; id <= 3; ++id)
        addGameTask(id);
    lmtest::ToastRecorder toasts;

    page.form()->btnRemove->click(); // nothing checked: still "删除成功"
    EXPECT_EQ(toasts.toasts.back(), std::make_pair(1, QString("删除成功")));
    EXPECT_EQ(page.rows().size(), 3);

    page.rows()[0]->setChecked(true); // task 3
    std::vector<DownloadInfo> checked;
    page.getCheckedTasks(checked);
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].id, 3);
    page.form()->btnRemove->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownIds(page), (QList<int64_t>{2, 1}));
    EXPECT_EQ(stored(3).status, -1);

    int asked = 0;
    dialogSeams().message = [&](const QString &title, const QString &text, MessageIcon icon, int buttons, int def) {
        ++asked;
        EXPECT_EQ(title, "提示");
        EXPECT_EQ(text, "确认清空下载记录？");
        EXPECT_EQ(icon, MessageIcon::Warning);
        EXPECT_EQ(buttons, MessageButton::Ok | MessageButton::Cancel);
        EXPECT_EQ(def, MessageButton::Cancel);
        return asked == 1 ? MessageButton::Cancel : MessageButton::Ok;
    };
    page.form()->btnClear->click();
    EXPECT_EQ(page.rows().size(), 2);
    page.form()->btnClear->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(page.rows().isEmpty());
    std::vector<db::DownloadTask> left;
    EXPECT_FALSE(DbUtil::getAll(left));
    std::vector<DownloadInfo> tasks;
    mgr->getTasks(tasks);
    EXPECT_TRUE(tasks.empty());
    page.form()->btnClear->click(); // an empty list asks nothing
    EXPECT_EQ(asked, 2);
}

// A worker's failure report posted just before the user's removal is delivered after it: the
// deleted row must stay deleted (it came back as a dead failed task on the next load).
TEST_F(DownloadPage, ReportsDeliveredAfterTheRemovalWriteNothing)
{
    DownloadMgrWidget page;
    addGameTask(1);
    addGameTask(2);
    mgr->remove(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(stored(1).status, -1);
    send(report(1, FAILED));
    emit mgr->itemAdded(report(1, IDLE));
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(1).status, -1);
    EXPECT_EQ(shownIds(page), QList<int64_t>{2});
    send(report(2, FAILED)); // a task still held is written as before
    EXPECT_EQ(stored(2).status, FAILED);
}

TEST_F(DownloadPage, ARemovedGameTurnsItsRowsToRemoved)
{
    DownloadMgrWidget page;
    addGameTask(1);
    emit hub->gameRemoved(1000001);
    ASSERT_EQ(page.rows().size(), 1);
    EXPECT_EQ(page.rows()[0]->form()->lblSpeed->text(), "已删除");
    EXPECT_FALSE(page.rows()[0]->form()->btnPause->isEnabled());
    EXPECT_EQ(stored(1).status, REMOVED);
    emit hub->emulatorRemoved(1000001); // an emulator of the same id is another thing
    EXPECT_EQ(stored(1).status, REMOVED);
}

TEST(DownloadRow, ShowsEachStatus)
{
    const struct {
        int32_t status;
        int32_t itemType;
        const char *speed;
        const char *pause;
        bool pauseEnabled;
        bool run;
        const char *finishNote = ""; // what a finished task still lacks
    } cases[] = {
        {IDLE, 1, "就绪", "暂停", true, false},           {READY, 1, "准备下载", "暂停", true, false},
        {READY_OK, 1, "准备下载", "暂停", true, false},   {PAUSE, 1, "已暂停", "恢复", true, false},
        {UNZIPING, 1, "解压中", "暂停", false, false},    {FAILED, 1, "网络错误", "重试", true, false},
        {FINISHED, 1, "下载成功", "暂停", false, true},   {FINISHED, 2, "下载成功", "暂停", false, false},
        {REMOVED, 4, "已删除", "暂停", false, false},     {INSTALLING, 1, "", "暂停", true, false},
        {FINISHED, 1, "缺少组件 X（安装程序未通过签名校验）", "暂停", false, true, "缺少组件 X（安装程序未通过签名校验）"},
    };
    for (const auto &c : cases) {
        DownloadWidget row;
        DownloadInfo info;
        info.title = "Crystal Tale";
        info.status = c.status;
        info.itemType = c.itemType;
        info.statusText = c.status == FINISHED ? c.finishNote : "网络错误"; // other statuses show no text
        info.totalSize = 1024;
        row.updateInfo(info);
        auto *ui = row.form();
        EXPECT_EQ(ui->lblName->text(), "Crystal Tale");
        EXPECT_EQ(ui->lblSpeed->text(), c.speed) << c.status;
        EXPECT_EQ(ui->btnPause->text(), c.pause) << c.status;
        EXPECT_EQ(ui->btnPause->isEnabled(), c.pauseEnabled) << c.status;
        EXPECT_EQ(ui->btnRun->isVisibleTo(&row), c.run) << c.status;
        EXPECT_EQ(ui->btnPause->isVisibleTo(&row), !c.run) << c.status;
        // A disabled button stays disabled whatever comes next.
        info.status = PAUSE;
        row.updateInfo(info);
        EXPECT_EQ(ui->btnPause->isEnabled(), c.pauseEnabled) << c.status;
    }
}

TEST(DownloadRow, ProgressNeedsTimeAndASize)
{
    DownloadWidget::now = [] { return qint64(1000); };
    DownloadWidget row;
    DownloadInfo info;
    info.status = DOWNLOADING;
    info.startTime = 813; // 187 s ago
    info.cacheSize = 1024;
    info.downloadSize = 187 * 2048;
    info.totalSize = 4 * info.downloadSize;
    row.updateInfo(info);
    auto *ui = row.form();
    EXPECT_EQ(ui->lblLossTime->text(), "00:03:07");
    EXPECT_EQ(ui->lblSpeed->text(), "2.00 KB/S");
    EXPECT_EQ(ui->pb->value(), 25);
    EXPECT_EQ(ui->lblSize->text(), "375.00 KB/1.46 MB");
    // The same second, or a clock behind the start, leaves time, speed and progress as they were.
    for (qint64 start : {1000, 1200}) {
        DownloadInfo later = info;
        later.startTime = start;
        later.downloadSize *= 2;
        row.updateInfo(later);
        EXPECT_EQ(ui->lblLossTime->text(), "00:03:07");
        EXPECT_EQ(ui->pb->value(), 25);
    }
    // No size known: nothing changes either.
    DownloadInfo unknown = info;
    unknown.totalSize = 0;
    unknown.startTime = 0;
    row.updateInfo(unknown);
    EXPECT_EQ(ui->pb->value(), 25);
    DownloadWidget::now = [] { return QDateTime::currentSecsSinceEpoch(); };

    // A paused task, also one restored at start that has not run yet, shows what is on disk.
    DownloadWidget paused;
    DownloadInfo held;
    held.status = PAUSE;
    held.cacheSize = 300;
    held.totalSize = 1000;
    paused.updateInfo(held);
    EXPECT_EQ(paused.form()->pb->value(), 30);
    EXPECT_TRUE(paused.form()->lblSize->isVisibleTo(&paused));
}

TEST(DownloadRow, RunStartsTheLaunchRoadOrSaysTheGameIsGone)
{
    DbUtil::setDbPath((lmtest::makeTempDir("db") / "lumora.db").string());
    ASSERT_TRUE(DbUtil::init());
    db::Game game;
    game.id = 1000007;
    game.name = "Crystal Tale";
    ASSERT_TRUE(DbUtil::replace(game));
    lmtest::ToastRecorder toasts;
    int64_t launched = 0;
    DownloadWidget::launchGame = [&](const db::Game &g) { launched = g.id; };
    DownloadWidget row;
    DownloadInfo info;
    info.status = FINISHED;
    info.itemType = ITEM_GAME;
    info.typeId = 1000007;
    row.updateInfo(info);
    row.form()->btnRun->click();
    EXPECT_EQ(launched, 1000007);
    info.typeId = 1000008;
    row.updateInfo(info);
    row.form()->btnRun->click();
    EXPECT_EQ(toasts.toasts.back(), std::make_pair(3, QString("不存在该游戏")));
    DownloadWidget::launchGame = {};
}

TEST_F(DownloadPage, HeaderStartAndPausePassOverRowsThatCannotTakeThem)
{
    DownloadMgrWidget page;
    for (int64_t id = 1; id <= 5; ++id) {
        addGameTask(id);
        mgr->findItem(static_cast<int32_t>(1000000 + id))->urls.push_back({"http://h/a.zip"});
    }
    mgr->setTaskStatus(2, FAILED, "网络错误");
    mgr->setTaskStatus(3, FINISHED, "");
    mgr->setTaskStatus(4, DOWNLOADING, "");
    mgr->setTaskStatus(5, UNZIPING, "");
    QCoreApplication::processEvents();
    page.form()->chkAll->setChecked(true);
    for (DownloadWidget *row : page.rows())
        EXPECT_TRUE(row->isChecked());

    // Pause leaves paused, failed and finished tasks alone.
    page.form()->btnPause->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(statuses(), (std::map<int64_t, int32_t>{{1, PAUSE}, {2, FAILED}, {3, FINISHED}, {4, PAUSE}, {5, PAUSE}}));
    // Start never restarts a failed or finished task; the unchecked row stays as it is.
    page.rows().first()->setChecked(false); // task 5
    // While the game folder cannot be used the game tasks wait: asked once, nothing resumed.
    const std::string folder = appConfig->snapshot().RomPath;
    appConfig->update([](AppSettings &s) { s.RomPath = std::getenv("HOME"); });
    int asked = 0;
    dialogSeams().openSettings = [&asked] { ++asked; };
    lmtest::ToastRecorder toasts;
    page.form()->btnStart->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(toasts.toasts.size(), 1u);
    EXPECT_EQ(toasts.toasts.back(), std::make_pair(3, GameFolder::problemText(GameFolder::Verdict::Protected)));
    EXPECT_EQ(statuses(), (std::map<int64_t, int32_t>{{1, PAUSE}, {2, FAILED}, {3, FINISHED}, {4, PAUSE}, {5, PAUSE}}));
    appConfig->update([&](AppSettings &s) { s.RomPath = folder; });
    page.form()->btnStart->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(statuses(), (std::map<int64_t, int32_t>{{1, IDLE}, {2, FAILED}, {3, FINISHED}, {4, IDLE}, {5, PAUSE}}));
    EXPECT_EQ(asked, 1);
}

// The settings dialog that asks for a game folder waits in a nested event loop. A task added or
// removed meanwhile rebuilds the list, and the rows the start was walking are deleted: the start
// goes on with the tasks that were checked when it was pressed, each as the manager has it by then.
TEST_F(DownloadPage, StartGoesOnWithTheCheckedTasksWhenTheListIsRebuiltWhileTheFolderIsAsked)
{
    DownloadMgrWidget page;
    addEmulatorTask(1); // checked, removed while the dialog is open
    addEmulatorTask(2); // checked, after the game in the walk
    addEmulatorTask(3); // not checked
    addGameTask(4);     // checked: asks
    addEmulatorTask(5); // checked, before the game in the walk
    ASSERT_EQ(shownIds(page), (QList<int64_t>{5, 4, 3, 2, 1}));
    for (DownloadWidget *row : page.rows())
        row->setChecked(row->info().id != 3);
    appConfig->update([](AppSettings &s) { s.RomPath = "/"; });
    lmtest::ToastRecorder toasts;
    int asked = 0;
    dialogSeams().openSettings = [&] {
        ++asked;
        QList<QPointer<DownloadWidget>> shown;
        for (DownloadWidget *row : page.rows())
            shown << row;
        addEmulatorTask(6);
        mgr->remove(1);
        // Open until the list was rebuilt and the rows it showed are gone.
        EXPECT_TRUE(lmtest::waitUntil(
            [&] { return std::all_of(shown.begin(), shown.end(), [](const auto &row) { return !row; }); }));
    };
    page.form()->btnStart->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(toasts.toasts.size(), 1u);
    EXPECT_EQ(toasts.toasts.back(), std::make_pair(3, GameFolder::problemText(GameFolder::Verdict::Protected)));
    EXPECT_FALSE(mgr->holdsTask(1));
    auto now = statuses();
    now.erase(1);
    EXPECT_EQ(now, (std::map<int64_t, int32_t>{{2, IDLE}, {3, PAUSE}, {4, PAUSE}, {5, IDLE}, {6, PAUSE}}));
    EXPECT_EQ(shownIds(page), (QList<int64_t>{6, 5, 4, 3, 2}));
}

// A paused game task that lost its addresses (a restart keeps none) asks the portal again
// before it resumes; a refusal or an answer without a usable address leaves it paused.
TEST_F(DownloadPage, ResumeFetchesMissingAddressesFirst)
{
    lmtest::PortalFixture portal;
    ASSERT_TRUE(portal.running());
    setPortalUrls({portal.baseUrl(), portal.baseUrl(), portal.baseUrl(), portal.baseUrl(), ""});
    ResponseCache::setFolderForTesting(lmtest::makeTempDir("cache"));
    portal.script("POST", "/clientapi/",
                  {lmtest::reply(200, R"({"status":0,"msg":"游戏已下架"})"),
                   lmtest::reply(200, R"({"status":1,"msg":"ok","volume":"0","fileurl2":"","filelist2":[],
                                          "source_data":{"address":"a","share_name":"s"}})"),
                   lmtest::reply(200, R"({"status":1,"msg":"ok","volume":"0","fileurl2":"http://h/a.zip",
                                          "filelist2":["http://h/a.zip"],
                                          "source_data":{"address":"a","share_name":"s"}})")});
    DownloadMgrWidget page;
    for (int64_t id = 1; id <= 3; ++id)
        addGameTask(id);
    lmtest::ToastRecorder toasts;
    auto rowOf = [&](int64_t id) {
        for (DownloadWidget *row : page.rows())
            if (row->info().id == id)
                return row;
        return static_cast<DownloadWidget *>(nullptr);
    };
    auto statusOf = [&](int64_t id) {
        std::vector<DownloadInfo> tasks;
        mgr->getTasks(tasks);
        for (const DownloadInfo &t : tasks)
            if (t.id == id)
                return t.status;
        return -1;
    };

    rowOf(1)->form()->btnPause->click(); // "恢复"
    EXPECT_EQ(toasts.toasts.back(), std::make_pair(3, QString("游戏已下架")));
    EXPECT_EQ(statusOf(1), PAUSE);

    rowOf(2)->form()->btnPause->click();
    EXPECT_EQ(toasts.toasts.back(), std::make_pair(3, QString("获取下载地址失败")));
    EXPECT_EQ(statusOf(2), PAUSE);

    rowOf(3)->form()->btnPause->click();
    EXPECT_EQ(toasts.toasts.size(), 2u);
    EXPECT_EQ(statusOf(3), IDLE);
    EXPECT_EQ(mgr->findItem(1000003)->urls.size(), 1u);
    EXPECT_EQ(portal.hits("POST", "/clientapi/"), 3);

    // With its addresses known the task resumes without a request.
    mgr->pause(3);
    QCoreApplication::processEvents();
    rowOf(3)->form()->btnPause->click();
    EXPECT_EQ(statusOf(3), IDLE);
    EXPECT_EQ(portal.hits("POST", "/clientapi/"), 3);
}

// The address request waits in a nested event loop too: a task added meanwhile rebuilds the list
// and deletes the row whose resume was pressed. Its task resumes all the same.
TEST_F(DownloadPage, ARowDeletedWhileItsAddressesAreAskedForStillResumesItsTask)
{
    lmtest::PortalFixture portal;
    ASSERT_TRUE(portal.running());
    setPortalUrls({portal.baseUrl(), portal.baseUrl(), portal.baseUrl(), portal.baseUrl(), ""});
    ResponseCache::setFolderForTesting(lmtest::makeTempDir("cache"));
    DownloadMgrWidget page;
    addGameTask(1);
    const QPointer<DownloadWidget> row = page.rows().first();
    std::atomic<bool> rowGone{false};
    QObject::connect(row, &QObject::destroyed, [&rowGone] { rowGone = true; });
    portal.handle("POST", "/clientapi/", [&](const httplib::Request &, httplib::Response &res) {
        QMetaObject::invokeMethod(&page, [&] { addEmulatorTask(2); }, Qt::QueuedConnection);
        // Answered once the row is gone.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lmtest::kWaitMs);
        while (!rowGone && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.set_content(R"({"status":1,"msg":"ok","volume":"0","fileurl2":"http://h/a.zip",
                            "filelist2":["http://h/a.zip"],"source_data":{"address":"a","share_name":"s"}})",
                        "application/json");
    });
    row->form()->btnPause->click(); // "恢复"
    EXPECT_TRUE(rowGone);
    EXPECT_FALSE(row);
    EXPECT_EQ(statuses(), (std::map<int64_t, int32_t>{{1, IDLE}, {2, PAUSE}}));
    EXPECT_EQ(mgr->findItem(1000001)->urls.size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownIds(page), (QList<int64_t>{2, 1}));
}
