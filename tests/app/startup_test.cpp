/*
 * Tests of start-up and shutdown: each start-up check that can end the program, the system-info
 * line, the library tidy over a real folder and database, and AppServices::stop. Messages replaces
 * the dialog seam's message box with a recorder that answers Ok, and its destructor removes it
 * again. The tests set process-wide state directly: required files, theme folder, database path,
 * data folders, the thread pool and the task poller. Later cases therefore depend on what earlier
 * ones left in place; for example, the "database usable" case points the library at a fresh file
 * after the "database unusable" case.
 */
#include "eventwait.h"
#include "app/appservices.h"
#include "app/dialogseams.h"
#include "app/librarytidy.h"
#include "app/startupchecks.h"
#include "corekit/platform/process.h"
#include "db/dbutil.h"
#include "download/downloadmgr.h"
#include "emulator/runninggame.h"
#include "utils/lmtasks.h"
#include "emulator/emulatorutil.h"
#include "logcapture.h"
#include "tempenv.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/lmutil.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QThreadPool>
#include <QGuiApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// One message box as start-up asked for it: title, text, icon and buttons.
struct Message {
    QString title, text;
    MessageIcon icon;
    int buttons;
};

// Records the message boxes start-up shows.
struct Messages {
    std::vector<Message> shown;
    // The recorder captures this, so the destructor clears the seam; otherwise a later message box
    // would call into a destroyed object.
    Messages()
    {
        dialogSeams().message = [this](const QString &title, const QString &text, MessageIcon icon, int buttons, int) {
            shown.push_back({title, text, icon, buttons});
            return MessageButton::Ok;
        };
    }
    ~Messages() { dialogSeams().message = {}; }
};

// Each start-up check that can end the program: whether it lets start-up go on and which message
// the user saw first.
TEST(StartupChecks, FailuresEndWithOneAndTheRightMessage)
{
    { // A missing required file also asks the running event loop to end with 1.
        // The check runs from a zero-delay timer inside a running loop, so exec returning 1 shows
        // the check asked that loop to exit with 1.
        LmUtil::requiredFiles() = {"missing.dll"};
        Messages messages;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [] { LmUtil::checkRequiredFiles(); });
        EXPECT_EQ(loop.exec(), 1);
        EXPECT_EQ(messages.shown.size(), 1u);
    }
    const fs::path dir = lmtest::makeTempDir("start");
    std::ofstream(dir / "present.dll") << "x";
    const struct {
        const char *name;
        std::function<bool()> check;
        bool passes;
        const char *message; // null: no message
    } cases[] = {
        {"theme missing", [&] {
             // A theme folder that does not exist makes applyTheme fail without any message box.
             LmUtil::setThemeFolderForTesting(QString::fromStdString((dir / "no-theme").string()));
             return LmUtil::applyTheme();
         }, false, nullptr},
        {"device identity empty", [] { return StartupChecks::checkDeviceId(""); }, false, "系统环境异常"},
        {"device identity present", [] { return StartupChecks::checkDeviceId("B75FE7D047A11757"); }, true, nullptr},
        {"required file missing", [&] {
             // One file present and one missing: the expected text names only the missing file.
             LmUtil::requiredFiles() = {(dir / "present.dll").string(), "7z_x64.dll"};
             return LmUtil::checkRequiredFiles();
         }, false, "缺少必要文件:7z_x64.dll"},
        {"required files present", [&] {
             LmUtil::requiredFiles() = {(dir / "present.dll").string()};
             return LmUtil::checkRequiredFiles();
         }, true, nullptr},
        {"no required files", [] {
             // An empty list of required files passes.
             LmUtil::requiredFiles().clear();
             return LmUtil::checkRequiredFiles();
         }, true, nullptr},
        {"database unusable", [&] {
             // A folder where the database file should be makes openLibrary fail.
             fs::create_directories(dir / "db-is-a-folder");
             DbUtil::setDbPath((dir / "db-is-a-folder").string());
             return StartupChecks::openLibrary();
         }, false, "无法打开游戏库"},
        {"database usable", [&] {
             DbUtil::setDbPath((dir / "lumora.db").string());
             return StartupChecks::openLibrary();
         }, true, nullptr},
    };
    // Each case gets its own recorder, so shown holds only that case's boxes, and SCOPED_TRACE
    // tags failures with the case name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Messages messages;
        EXPECT_EQ(c.check(), c.passes);
        if (!c.message) {
            EXPECT_TRUE(messages.shown.empty());
            continue;
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].title, "错误");
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(messages.shown[0].icon, MessageIcon::Critical);
        EXPECT_EQ(messages.shown[0].buttons, MessageButton::Ok);
    }
}

TEST(AppServices, SystemInfoLineWithAndWithoutAScreen)
{
    // The size is width and height times the scale; 1707*1.5 = 2560.5 keeps its fraction, while
    // 960*1.5 = 1440 prints as a whole number.
    EXPECT_EQ(AppServices::screenSizeText(2560, 1440, 1.0), "2560*1440");
    EXPECT_EQ(AppServices::screenSizeText(1707, 960, 1.5), "2560.5*1440");
    // Without a screen, dpi and size are left out, but the other keys are still filled.
    const auto noScreen = AppServices::systemInfo(nullptr);
    EXPECT_FALSE(noScreen.contains("dpi"));
    EXPECT_FALSE(noScreen.contains("size"));
    for (const char *key : {"bit", "kernelVersion", "macid", "maxThreadCount", "prettyProductName", "version"})
        EXPECT_TRUE(noScreen.contains(key)) << key;
    const std::string line = AppServices::systemInfo(QGuiApplication::primaryScreen()).dump();
    // nlohmann::json's default object keeps its keys sorted, so the dump must begin with "bit".
    EXPECT_EQ(line.rfind("{\"bit\":", 0), 0u); // keys in alphabetical order
    EXPECT_NE(line.find("\"dpi\":1.0"), std::string::npos);
}

// The library tidy over a real library folder and database.
TEST(LibraryTidy, GonePartsAreMarkedOrDroppedAndUncheckableRowsKept)
{
    const fs::path root = lmtest::makeTempDir("tidy");
    DbUtil::setDbPath((root / "lumora.db").string());
    // Data folders under the temporary root put the emulator and game folders inside it.
    setDataFolderPaths((root / "data").string());
    ASSERT_TRUE(DbUtil::init());

    const auto emulator = [](int64_t id, int type, std::string name, std::vector<std::string> exes) {
        db::Emulator e;
        e.id = id;
        e.emu_type = type;
        e.name = std::move(name);
        e.executes = std::move(exes);
        e.installed = true;
        return e;
    };
    // Only the first emulator gets its executable on disk, so it alone stays installed.
    const std::string psDir = EmulatorUtil::getEmulatorDir(119, "duck");
    fs::create_directories(psDir);
    std::ofstream(psDir + "/duck.exe") << "x";
    DbUtil::replace(emulator(1, 119, "duck", {"duck.exe"}));         // present
    DbUtil::replace(emulator(2, 120, "gone", {"gone.exe"}));         // first executable missing
    DbUtil::replace(emulator(3, 121, "empty", {}));                 // nothing to check

    const auto game = [&](int64_t id, fs::path folder, std::vector<std::string> files) {
        db::Game g;
        g.id = id;
        g.name = "g" + std::to_string(id);
        g.emu_type = 125;
        g.save_menu = folder.string();
        g.filenames = std::move(files);
        g.installed = true;
        g.type = 1;
        return g;
    };
    const fs::path fc = root / "Games" / "FC";
    fs::create_directories(fc / "1000001");
    std::ofstream(fc / "1000001" / "a.nes") << "rom";
    fs::create_directories(fc / "1000002"); // empty folder: no file left
    DbUtil::replace(game(1000001, fc / "1000001", {"a.nes"}));
    DbUtil::replace(game(1000002, fc / "1000002", {"b.nes"}));
    DbUtil::replace(game(1000003, fc / "1000003", {"c.nes"}));           // folder gone
    DbUtil::replace(game(1000004, root / "Unplugged" / "FC" / "1000004", {"d.nes"})); // drive absent

    LogCapture log;
    LibraryTidy::run();

    db::Emulator e;
    ASSERT_TRUE(DbUtil::getById(int64_t(1), e));
    EXPECT_TRUE(e.installed);
    ASSERT_TRUE(DbUtil::getById(int64_t(2), e));
    EXPECT_FALSE(e.installed);
    ASSERT_TRUE(DbUtil::getById(int64_t(3), e));
    EXPECT_TRUE(e.installed);
    // Exactly one emulator lacks its executable; the one with no executables listed is not
    // reported.
    EXPECT_EQ(log.matching("has no executable").size(), 1u);

    db::Game g;
    EXPECT_TRUE(DbUtil::getById(int64_t(1000001), g));
    EXPECT_FALSE(DbUtil::getById(int64_t(1000002), g));
    EXPECT_FALSE(DbUtil::getById(int64_t(1000003), g));
    EXPECT_TRUE(DbUtil::getById(int64_t(1000004), g));
    EXPECT_EQ(log.matching("removed 1000002. because filenames is empty.").size(), 1u);
    EXPECT_EQ(log.matching("kept 1000004").size(), 1u);
    // Files on disk are never touched.
    EXPECT_TRUE(fs::exists(fc / "1000001" / "a.nes"));
    EXPECT_TRUE(fs::exists(fc / "1000002"));
}

} // namespace

namespace {

// Shutdown: the poller is asked to stop, a game still running is ended before any pool wait, and
// the download workers are told to stop.
TEST(AppServices, ShutdownEndsTheRunningGameAndStopsTheBackgroundWork)
{
    // stop() reaches this pool through the global pointer, so the pool has to be registered before
    // the worker starts.
    QThreadPool pool;
    programThreadPool = &pool;
    DownloadMgr manager;
    // The poller runs every 5 ms and is registered globally, so stop() can find it and ask it to
    // end.
    LmTasks poller(nullptr, std::chrono::milliseconds(5));
    lmTasksInstance = &poller;
    poller.start();

    corekit::platform::StartInfo info;
    info.program = "/bin/sleep";
    info.arguments = {"60"};
    // A process that would run for 60 s; it only ends early if shutdown ends it.
    const auto game = corekit::platform::Process::start(info);
    ASSERT_TRUE(game);
    std::atomic<bool> waited{false};
    // The worker holds a ProcessScope and waits on the process, as a launch worker would, so
    // RunningGame::process() is set while it runs.
    pool.start([game, &waited] {
        RunningGame::ProcessScope scope(game);
        game->wait();
        waited = true;
    });
    // stop() has to run only after the scope has registered the process; otherwise there would be
    // no running game to end.
    LM_TRY_TRUE(RunningGame::process() != nullptr);

    AppServices::stop();
    EXPECT_TRUE(manager.shutdown);
    // The pool can only finish within 5 s if the sleeping process was ended, since the worker
    // blocks on it.
    EXPECT_TRUE(pool.waitForDone(5000)); // the launch worker and the poller have ended
    EXPECT_TRUE(waited);
    EXPECT_FALSE(game->running());
    // The global pointers are cleared before pool and poller go out of scope.
    lmTasksInstance = nullptr;
    programThreadPool = nullptr;
}

} // namespace
