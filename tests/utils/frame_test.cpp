#include "eventwait.h"
#include "corekit/iniutil.h"
#include "corekit/platform/crashdump.h"
#include "db/dbutil.h"
#include "filebytes.h"
#include "tempenv.h"
#include "utils/apppaths.h"
#include "utils/buildinfo.h"
#include "utils/lmutil.h"
#include "utils/spdlogutil.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void touch(const fs::path &p, const std::string &text = "x")
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

std::unique_ptr<QProcess> start(const char *program, const fs::path &childDir = {})
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!childDir.empty())
        env.insert("LM_CHILD_DIR", QString::fromStdString(childDir.string()));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, {});
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
}

int finish(QProcess &p)
{
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return p.exitCode();
}

unsigned modeOf(const fs::path &path)
{
    return static_cast<unsigned>(fs::status(path).permissions());
}

std::vector<std::string> filesStarting(const fs::path &dir, const std::string &prefix)
{
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            out.push_back(e.path().filename().string().substr(prefix.size()));
    return out;
}

TEST(Frame, ProgramPreparesDataFolderRunsAloneAndEndsCleanly)
{
    const fs::path home = std::getenv("HOME");
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Lumora";
    const fs::path logs = data / "logs";
    const struct {
        const char *name;
        bool seeded;
        const char *lastBuild;
        bool cacheKept;
    } runs[] = {{"clean home", false, "", false},
                {"same build", true, interiorVersion, true},
                {"new build", true, "older", false}};
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        if (run.seeded) {
            for (const char *name : {"2024-03-01.log", "lumora.1.log", "2023-01-01.log", "2024_x.log"})
                touch(logs / name);
            touch(data / "tmp" / "sub" / "old.txt");
            touch(data / "cache" / "ABC");
            corekit::writeIniValue(data / "lumora.cfg", "Set", "LastInteriorVersion", run.lastBuild);
            // An earlier installation left its data open to others.
            for (const fs::path &folder : {data, logs, data / "tmp", data / "cache"})
                fs::permissions(folder, static_cast<fs::perms>(0755));
            for (const char *file : {"lumora.cfg", "lumora.db", "logs/lumora.log", "logs/lumora.1.log"})
                fs::permissions(data / file, static_cast<fs::perms>(0644));
        }
        const auto runsLogged = [&] {
            const std::string log = readBytes(logs / "lumora.log");
            std::size_t n = 0;
            for (auto at = log.find("init env"); at != std::string::npos; at = log.find("init env", at + 1))
                ++n;
            return n;
        };
        // Every run that logs opens with the line of 34 hyphens; the first copy may still be
        // logging its start-up while the second one runs, so runs are counted, not bytes.
        const auto logStarts = [&] {
            const std::string log = readBytes(logs / "lumora.log");
            const std::string mark = "| " + std::string(34, '-') + "\r\n";
            std::size_t n = 0;
            for (auto at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
                ++n;
            return n;
        };
        const std::size_t before = runsLogged();
        auto first = start(LM_PROGRAM);
        LM_TRY_EQ_WITHIN(runsLogged(), before + 1, 20000);

        const auto startsLogged = logStarts();
        EXPECT_GT(startsLogged, 0u);
        auto second = start(LM_PROGRAM);
        EXPECT_EQ(finish(*second), 0);
        EXPECT_EQ(logStarts(), startsLogged);

        ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
        EXPECT_EQ(finish(*first), 0);
        const std::string log = readBytes(logs / "lumora.log");
        EXPECT_EQ(log.substr(log.size() - 9), " | over\r\n");

        for (const fs::path &dir : {data / "tmp", data / "cache", home / "Games"})
            EXPECT_TRUE(fs::is_directory(dir)) << dir;
        EXPECT_TRUE(fs::is_empty(data / "tmp"));
        EXPECT_TRUE(fs::exists(data / "lumora.db"));
        EXPECT_EQ(fs::exists(data / "cache" / "ABC"), run.cacheKept);
        if (run.seeded) {
            EXPECT_FALSE(fs::exists(logs / "2024-03-01.log"));
            for (const char *name : {"lumora.1.log", "2023-01-01.log", "2024_x.log"})
                EXPECT_TRUE(fs::exists(logs / name)) << name;
        }
        // The user's data is theirs alone, whether made by this run or an earlier one.
        for (const fs::path &folder : {data, logs, data / "tmp", data / "cache"})
            EXPECT_EQ(modeOf(folder), 0700u) << folder;
        for (const char *file : {"lumora.cfg", "lumora.db", "logs/lumora.log"})
            EXPECT_EQ(modeOf(data / file), 0600u) << file;
        if (run.seeded) {
            EXPECT_EQ(modeOf(logs / "lumora.1.log"), 0600u);
        }
        const fs::path cfg = data / "lumora.cfg";
        EXPECT_EQ(corekit::readIniValue(cfg, "Set", "LastInteriorVersion"), interiorVersion);
        EXPECT_EQ(corekit::readIniValue(cfg, "Set", "W"), "1440");
        EXPECT_EQ(corekit::readIniValue(cfg, "Set", "RomPath"), (home / "Games").string());
        EXPECT_TRUE(corekit::readIniValue(cfg, "User", "Ticket", "missing").empty());
    }
}

// A game folder inside "tmp" or "cache" (stored by an earlier version, or written into the settings
// file) keeps that folder whole at start, and the settings dialog asks about it; a termination
// signal while that dialog is up ends the run with the usual shutdown, the window left unbuilt.
TEST(Frame, AStartKeepsTheFolderHoldingTheGamesAndATerminationEndsItsQuestion)
{
    const struct {
        const char *name;
        const char *holder;    // the data folder's folder that holds the game folder
        const char *lastBuild; // a new build empties the cache when it may
    } runs[] = {{"games in tmp", "tmp", interiorVersion}, {"games in cache on a new build", "cache", "older"}};
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        const fs::path xdgData = lmtest::makeTempDir("xdg");
        setenv("XDG_DATA_HOME", xdgData.c_str(), 1);
        const fs::path data = xdgData / "Lumora";
        const fs::path games = data / run.holder / "Games";
        touch(games / "SFC/2005/2005.sfc");
        touch(data / run.holder / "other.bin");
        touch(data / "tmp/left.bin");
        touch(data / "cache/ABC");
        const fs::path cfg = data / "lumora.cfg";
        corekit::writeIniValue(cfg, "Set", "RomPath", games.string());
        corekit::writeIniValue(cfg, "Set", "LastInteriorVersion", run.lastBuild);
        corekit::writeIniValue(cfg, "Set", "CheckUpdate", "0");
        const fs::path log = data / "logs/lumora.log";

        auto program = start(LM_PROGRAM);
        // The settings dialog's loop runs: it filled its component page.
        LM_TRY_TRUE_WITHIN(readBytes(log).find(" | init module\r\n") != std::string::npos, 30000);
        ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
        EXPECT_EQ(finish(*program), 0);

        const std::string text = readBytes(log);
        EXPECT_NE(text.find(" | " + (data / run.holder).string() + " not emptied: the game folder \"" +
                            games.string() + "\" lies inside it\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(" | termination signal\r\n"), std::string::npos);
        EXPECT_EQ(text.find("[WebPage]"), std::string::npos); // the window's page was never made
        EXPECT_EQ(text.substr(text.size() - 9), " | over\r\n");
        EXPECT_TRUE(fs::exists(games / "SFC/2005/2005.sfc"));
        EXPECT_TRUE(fs::exists(data / run.holder / "other.bin"));
        // The other folder is emptied as always, the cache only on a new build.
        EXPECT_EQ(fs::exists(data / "tmp/left.bin"), std::string(run.holder) == "tmp");
        EXPECT_TRUE(fs::exists(data / "cache/ABC"));
        // The stored choice stays, and so does the build a kept cache was not emptied for.
        EXPECT_EQ(corekit::readIniValue(cfg, "Set", "RomPath"), games.string());
        EXPECT_EQ(corekit::readIniValue(cfg, "Set", "LastInteriorVersion"), run.lastBuild);
    }
}

// Games stay where they were downloaded when the user chooses another game folder: a start keeps
// "tmp" whole while a library game or a stored download task has its folder there.
TEST(Frame, AStartKeepsTmpWhileGamesOfTheLibraryAreInIt)
{
    const fs::path xdgData = lmtest::makeTempDir("xdg");
    setenv("XDG_DATA_HOME", xdgData.c_str(), 1);
    const fs::path data = xdgData / "Lumora";
    const fs::path good = lmtest::makeTempDir("good");
    touch(data / "tmp/DC/2006/2006.gdi");
    touch(data / "tmp/DC/2007/2007.zip.cache");
    const fs::path cfg = data / "lumora.cfg";
    corekit::writeIniValue(cfg, "Set", "RomPath", good.string());
    corekit::writeIniValue(cfg, "Set", "CheckUpdate", "0");
    DbUtil::setDbPath((data / "lumora.db").string());
    ASSERT_TRUE(DbUtil::init());
    db::Game installed, paused;
    installed.id = 2006, installed.installed = true, installed.save_menu = (data / "tmp/DC/2006").string();
    paused.id = 2007, paused.save_menu = (data / "tmp/DC/2007").string();
    db::DownloadTask task;
    task.id = 1, task.item_type = 1, task.tid = 2007, task.status = 4; // paused
    ASSERT_TRUE(DbUtil::replace(installed) && DbUtil::replace(paused) && DbUtil::replace(task));
    const fs::path log = data / "logs/lumora.log";

    auto program = start(LM_PROGRAM);
    LM_TRY_TRUE_WITHIN(readBytes(log).find(" | init env\r\n") != std::string::npos, 30000);
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    EXPECT_EQ(finish(*program), 0);

    const std::string text = readBytes(log);
    EXPECT_NE(text.find(" | " + (data / "tmp").string() + " not emptied: the folder of a game \""), std::string::npos)
        << text;
    EXPECT_TRUE(fs::exists(data / "tmp/DC/2006/2006.gdi"));
    EXPECT_TRUE(fs::exists(data / "tmp/DC/2007/2007.zip.cache"));
}

TEST(Frame, LaterCopyWakesTheFirstAndRestartHandsTheGuardOn)
{
    const fs::path dir = lmtest::makeTempDir("child");
    auto first = start(LM_FRAME_CHILD, dir);
    LM_TRY_EQ(filesStarting(dir, "started-").size(), 1u);
    const std::string firstPid = filesStarting(dir, "started-").front();

    auto second = start(LM_FRAME_CHILD, dir);
    EXPECT_EQ(finish(*second), 0);
    LM_TRY_EQ(filesStarting(dir, "woken-"), std::vector<std::string>{firstPid});
    EXPECT_EQ(filesStarting(dir, "started-").size(), 1u);

    // 773: the old copy ends with 0 and a new one starts and owns the guard, holding none of the
    // old copy's descriptors (such as a listening socket it would then keep from its own use).
    touch(dir / "exit-code", "773");
    EXPECT_EQ(finish(*first), 0);
    LM_TRY_EQ(filesStarting(dir, "started-").size(), 2u);
    fs::remove(dir / ("started-" + firstPid));
    fs::remove(dir / ("woken-" + firstPid));
    const std::string newPid = filesStarting(dir, "started-").front();
    std::ifstream inheritedList(dir / ("inherited-" + newPid));
    const std::string inherited((std::istreambuf_iterator<char>(inheritedList)), std::istreambuf_iterator<char>());
    EXPECT_EQ(inherited, "");

    auto third = start(LM_FRAME_CHILD, dir);
    EXPECT_EQ(finish(*third), 0);
    LM_TRY_EQ(filesStarting(dir, "woken-"), std::vector<std::string>{newPid});

    touch(dir / "exit-code", "0");
    LM_TRY_TRUE(::kill(std::stoi(newPid), 0) != 0);
}

// Runs crash in a child process with the log and the crash dump set up; returns the signal the
// child ended with.
int crashChild(const fs::path &dumpPath, const fs::path &logPath, void (*crash)())
{
    const pid_t pid = fork();
    if (pid == 0) {
        logInit(logPath.string());
        setDataFolderPaths(dumpPath.parent_path().string());
        dumpFilePath = dumpPath.string();
        LmUtil::installCrashFilter();
        crash();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST(Frame, CrashLeavesDumpThenLogLine)
{
    const struct {
        const char *name;
        void (*crash)();
        int signal;
    } crashes[] = {
        {"segfault", [] { raise(SIGSEGV); }, SIGSEGV},
        {"abort", [] { std::abort(); }, SIGABRT},
        {"uncaught", [] { std::thread([] { throw std::runtime_error("boom"); }).join(); }, SIGABRT},
    };
    for (const auto &c : crashes) {
        SCOPED_TRACE(c.name);
        const fs::path dir = lmtest::makeTempDir();
        touch(dir / "Lumora.dmp", "old dump");
        EXPECT_EQ(crashChild(dir / "Lumora.dmp", dir / "lumora.log", c.crash), c.signal);
        const std::string dump = readBytes(dir / "Lumora.dmp");
        EXPECT_NE(dump.find("signal: " + std::to_string(c.signal)), std::string::npos);
        EXPECT_NE(dump.find("backtrace:"), std::string::npos);
        EXPECT_NE(dump.find("maps:"), std::string::npos);
        EXPECT_NE(readBytes(dir / "lumora.log").find(" E | crashed!\r\n"), std::string::npos);
    }

    // The dump cannot be created: the log says so.
    const fs::path dir = lmtest::makeTempDir();
    touch(dir / "plain");
    EXPECT_EQ(crashChild(dir / "plain" / "Lumora.dmp", dir / "lumora.log", [] { raise(SIGSEGV); }),
              SIGSEGV);
    EXPECT_NE(readBytes(dir / "lumora.log").find("crashed!\r\n"), std::string::npos);
    EXPECT_NE(readBytes(dir / "lumora.log").find("CreateFile fail!\r\n"), std::string::npos);
}

} // namespace
