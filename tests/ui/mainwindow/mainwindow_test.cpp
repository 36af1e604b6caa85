/*
 * Tests MainWindow and its helpers against a private data folder, database and settings file, with
 * every portal address set to an unreachable local port. It covers first-show geometry, the tray
 * rules on close, the hidden shortcuts with cache clearing, game folder checks at start, the
 * delayed library tidy, the loading pages and the dialog seams. SetUp replaces the message seam,
 * so each message is recorded and answered with the fixture's answer, which lets tests steer close
 * questions. TearDown resets all seams, waits for the pool and deletes the global appConfig.
 * Several tests run the application event loop and check its exit code.
 */
#include "eventwait.h"
#include "app/dialogseams.h"
#include "app/signalmgr.h"
#include "app/windowcontrol.h"
#include "corekit/iniutil.h"
#include "db/dbutil.h"
#include "download/downloadmgr.h"
#include "portal/portalurls.h"
#include "modal.h"
#include "tempenv.h"
#include "ui/dialogs/gameinfodialog.h"
#include "ui/mainwindow/dialogregistry.h"
#include "ui/mainwindow/loadingwidget.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/systray.h"
#include "ui/pages/downloadwidget.h"
#include "ui/settings/settingdialog.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/lmutil.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// A private data folder, library and settings; the portal unreachable; the web engine as the
// program sets it up.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-gpu-compositing", 1);
        root = lmtest::makeTempDir("win");
        // This fills the data, tmp and cache folder globals, which are created just below.
        setDataFolderPaths((root / "data").string());
        for (const std::string *dir : {&dataFolderPath, &tmpFolderPath, &cacheFolderPath})
            fs::create_directories(*dir);
        // The database path must be set before init, so the library lives in the temp root.
        DbUtil::setDbPath((root / "lumora.db").string());
        DbUtil::init();
        setPortalUrls({"http://127.0.0.1:9", "http://127.0.0.1:9", "http://127.0.0.1:9", "http://127.0.0.1:9", ""});
        appConfig = new AppConfig(configFilePath);
        appConfig->RomPath = (root / "Games").string();
        fs::create_directories(appConfig->RomPath);
        appConfig->CheckUpdate = false;
        programThreadPool = &pool;
        // Clears the first-show flag, so the first window of this test gets first-show placement
        // again.
        MainWindow::resetFirstShowForTesting();
        // Each message text is recorded, and the fixture's answer is returned as the chosen
        // button.
        dialogSeams().message = [this](const QString &, const QString &text, MessageIcon, int, int) {
            messages.push_back(text);
            return answer;
        };
    }
    void TearDown() override
    {
        dialogSeams() = DialogSeams{};
        // Waiting for the pool before clearing programThreadPool and deleting appConfig lets
        // background tasks finish while both are still valid.
        pool.waitForDone();
        programThreadPool = nullptr;
        delete appConfig;
        appConfig = nullptr;
    }

    fs::path root;
    QThreadPool pool;
    std::vector<QString> messages;
    int answer = MessageButton::Ok;
};

TEST_F(WindowTest, FirstShowFitsTheSavedSizeIntoTheScreenAndCentresIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The first case expects exactly the available area. The second is centred with margins of 100
    // and 50: for an area of 1920x1040 at the origin it is 1720x940 at (100, 50). A maximised
    // window's geometry is not checked.
    const struct {
        const char *name;
        int w, h;
        bool maximized;
        QRect expected;
    } cases[] = {
        {"larger than the screen", 1440, 900, false, area},
        {"smaller", area.width() - 200, area.height() - 100, false,
         QRect(area.x() + 100, area.y() + 50, area.width() - 200, area.height() - 100)},
        {"maximised", 600, 400, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow::resetFirstShowForTesting();
        appConfig->W = c.w;
        appConfig->H = c.h;
        appConfig->Maximized = c.maximized;
        MainWindow window;
        EXPECT_EQ(window.windowTitle(), "露莫模拟器");
        // The signalMgr and windowControl globals point at the live window, and both are null once
        // every window is gone.
        EXPECT_EQ(signalMgr, window.findChild<SignalMgr *>());
        EXPECT_EQ(windowControl(), &window);
        window.show();
        if (c.maximized) {
            EXPECT_TRUE(window.isMaximized());
        } else {
            EXPECT_EQ(window.geometry(), c.expected);
        }
        // Later shows keep the window where it is.
        window.hide();
        // The window is moved 5 pixels each way while hidden. A later show must keep that
        // position, which is checked only when not maximised.
        window.move(window.pos() + QPoint(5, 5));
        const QPoint moved = window.pos();
        window.show();
        if (!c.maximized) {
            EXPECT_EQ(window.pos(), moved);
        }
    }
    EXPECT_EQ(signalMgr, nullptr);
    EXPECT_EQ(windowControl(), nullptr);
}

TEST_F(WindowTest, CloseFollowsTheTrayRules)
{
    DownloadMgr manager;
    // withTray replaces the static trayAvailable hook; the last line of the test restores the real
    // system check.
    const auto withTray = [](bool available) { MainWindow::trayAvailable = [available] { return available; }; };
    { // Tray on: three closes hide the window, one balloon, the size saved.
        withTray(true);
        appConfig->IsTray = true;
        MainWindow window;
        window.show();
        window.resize(900, 600);
        for (int i = 0; i < 3; ++i) {
            // With the tray on and available, close refuses and hides the window. Three closes
            // show the tray hint once, and the 900x600 size is already in the file, read back
            // through a fresh AppConfig.
            EXPECT_FALSE(window.close());
            EXPECT_FALSE(window.isVisible());
            window.show();
        }
        EXPECT_EQ(window.tray()->hintsShown(), 1);
        AppConfig saved(configFilePath);
        EXPECT_EQ(saved.W, 900);
        EXPECT_EQ(saved.H, 600);
        // A second start brings it back.
        window.hide();
        // wakeWindow shows a hidden window again and not minimised.
        windowControl()->wakeWindow();
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
    }
    { // Tray on but no notification area: the window closes.
        withTray(false);
        MainWindow window;
        window.show();
        EXPECT_TRUE(window.close());
    }
    appConfig->IsTray = false;
    { // A running download: the question; Cancel keeps the window, OK closes it.
        // The id goes in under taskMutex, so the window's check on close sees a running download.
        std::lock_guard lock(manager.taskMutex);
        manager.runningIds.insert(7);
    }
    MainWindow window;
    window.show();
    answer = MessageButton::Cancel;
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    answer = MessageButton::Ok;
    EXPECT_TRUE(window.close());
    // Both closes asked the question: Cancel kept the window and OK closed it.
    EXPECT_EQ(messages, (std::vector<QString>{"下载任务还未完成，确认退出？", "下载任务还未完成，确认退出？"}));
    { // Nothing running: no question.
        std::lock_guard lock(manager.taskMutex);
        manager.runningIds.clear();
    }
    messages.clear();
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(messages.empty());
    MainWindow::trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

// Returns the window's QShortcut whose key equals the given sequence, or null if there is none.
// The shortcuts are reached only this way.
QShortcut *shortcutFor(QWidget &window, const char *keys)
{
    for (QShortcut *s : window.findChildren<QShortcut *>())
        if (s->key() == QKeySequence(keys))
            return s;
    return nullptr;
}

TEST_F(WindowTest, HiddenShortcuts)
{
    MainWindow window;
    QString typed;
    std::vector<std::int64_t> shown;
    dialogSeams().getText = [&](const QString &, const QString &, const QString &) { return typed; };
    dialogSeams().showGameInfo = [&](std::int64_t id) { shown.push_back(id); };
    QShortcut *info = shortcutFor(window, "Ctrl+Alt+Shift+F");
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->autoRepeat());
    // 999999 is rejected and 1000000 accepted, so the lower limit lies between them. "abc" and the
    // empty text are rejected, and " 1234567 " is accepted once trimmed.
    for (const char *text : {"999999", "1000000", "abc", "", " 1234567 "}) {
        typed = text;
        emit info->activated();
    }
    EXPECT_EQ(shown, (std::vector<std::int64_t>{1000000, 1234567}));

    int settingsOpened = 0;
    dialogSeams().openSettings = [&] { ++settingsOpened; };
    ASSERT_TRUE(shortcutFor(window, "Ctrl+Alt+S"));
    emit shortcutFor(window, "Ctrl+Alt+S")->activated();
    EXPECT_EQ(settingsOpened, 1);

    // Clearing the caches ends the run with the restart code.
    std::ofstream(tmpFolderPath + "/t.bin") << "x";
    // Both folders get a file, so their being empty afterwards proves the clear ran.
    std::ofstream(cacheFolderPath + "/ABC") << "x";
    QShortcut *clear = shortcutFor(window, "Ctrl+Alt+Shift+Del");
    ASSERT_TRUE(clear);
    QEventLoop loop;
    // The single shot fires the shortcut only once the loop is running, so the exit code from
    // clearing reaches exec.
    QTimer::singleShot(0, clear, [clear] { emit clear->activated(); });
    EXPECT_EQ(loop.exec(), 773);
    EXPECT_TRUE(fs::is_empty(tmpFolderPath));
    EXPECT_TRUE(fs::is_empty(cacheFolderPath));

    // A game folder inside "cache" (stored by an earlier version) keeps it whole.
    appConfig->RomPath = cacheFolderPath + "/Games";
    // With RomPath inside cache, the clear still empties tmp but keeps the game file under cache.
    std::ofstream(tmpFolderPath + "/t.bin") << "x";
    fs::create_directories(appConfig->RomPath + "/SFC/2005");
    std::ofstream(appConfig->RomPath + "/SFC/2005/2005.sfc") << "x";
    // (The application's loop: a nested one would end at once, the exit above still pending.)
    QTimer::singleShot(0, clear, [clear] { emit clear->activated(); });
    EXPECT_EQ(QCoreApplication::exec(), 773);
    EXPECT_TRUE(fs::is_empty(tmpFolderPath));
    EXPECT_TRUE(fs::exists(appConfig->RomPath + "/SFC/2005/2005.sfc"));

    // So does a library game left in "tmp" when the user chose another game folder.
    appConfig->RomPath = (root / "Good").string();
    db::Game left;
    // The comma operator sets all three fields in one statement.
    left.id = 2006, left.installed = true, left.save_menu = tmpFolderPath + "/DC/2006";
    ASSERT_TRUE(DbUtil::replace(left));
    fs::create_directories(left.save_menu);
    std::ofstream(left.save_menu + "/2006.gdi") << "x";
    QTimer::singleShot(0, clear, [clear] { emit clear->activated(); });
    EXPECT_EQ(QCoreApplication::exec(), 773);
    EXPECT_TRUE(fs::exists(left.save_menu + "/2006.gdi"));
    // cache/Games is no longer the game folder, so this clear removes it, while the library game's
    // files in tmp survive.
    EXPECT_FALSE(fs::exists(cacheFolderPath + "/Games"));
}

// A start with the settings file as the user left it: a game folder that cannot be used now (an
// unplugged drive, a folder refused for the library) makes the settings dialog ask, and the
// stored choice survives the run; the default folder of a first start is made without asking.
TEST_F(WindowTest, UnusableGameFolderAtStartOpensTheSettingsAndStaysStored)
{
    // A plain file named plain makes root/plain/Games impossible to create, which stands for an
    // unplugged drive.
    std::ofstream(root / "plain") << "x";
    const std::string home = std::getenv("HOME");
    const struct {
        const char *name;
        std::optional<std::string> stored; // none: no RomPath key (a first start)
        bool asks;
    } cases[] = {
        {"unplugged drive", (root / "plain/Games").string(), true},
        {"the home folder", home, true},
        {"inside the data folder's tmp", tmpFolderPath + "/games", true},
        {"relative", std::string("Games"), true},
        {"usable", (root / "Games").string(), false},
        {"first start", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Each case rewrites the settings file from scratch and rebuilds appConfig from it, as
            // a start would.
            std::ofstream cfg(configFilePath, std::ios::trunc);
            cfg << "[Set]\nCheckUpdate=0\n";
            if (c.stored)
                cfg << "RomPath=" << *c.stored << "\n";
        }
        delete appConfig;
        appConfig = new AppConfig(configFilePath);
        int settingsOpened = 0;
        dialogSeams().openSettings = [&] { ++settingsOpened; };
        {
            MainWindow window;
            EXPECT_EQ(settingsOpened, c.asks ? 1 : 0);
            window.show();
            EXPECT_TRUE(window.close());
        }
        // The stored path is kept even when refused, and a first start gets HOME/Games.
        // LocalGame/PS is created only where no question was asked.
        const std::string kept = c.stored ? *c.stored : home + "/Games";
        EXPECT_EQ(appConfig->snapshot().RomPath, kept);
        EXPECT_EQ(corekit::readIniValue(configFilePath, "Set", "RomPath"), kept);
        EXPECT_EQ(fs::is_directory(fs::path(kept) / "LocalGame/PS"), !c.asks);
    }
    // The refused home and tmp folders were asked about, not populated.
    EXPECT_FALSE(fs::exists(fs::path(home) / "LocalGame"));
    EXPECT_FALSE(fs::exists(tmpFolderPath + "/games"));
}

// The library tidy about a second after start is the window's step "tidyDb": its line is in the
// log, and a game whose files are gone leaves the library with a removal on the signal hub.
TEST_F(WindowTest, TidyDbStepDropsGoneGamesAndSaysSo)
{
    db::Game gone;
    gone.id = 1000042;
    gone.installed = true;
    gone.save_menu = (root / "Games/PS/1000042").string();
    gone.filenames = {"game.iso"};
    fs::create_directories(gone.save_menu);
    ASSERT_TRUE(DbUtil::replace(gone));
    // A ring buffer of 100 lines, formatted as source file, function and message, catches the log.
    // The previous default logger is put back afterwards.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(100);
    sink->set_pattern("%s %! %v");
    auto previous = spdlog::default_logger();
    auto logger = std::make_shared<spdlog::logger>("window", sink);
    logger->set_level(spdlog::level::debug);
    spdlog::set_default_logger(logger);
    std::vector<quint64> removed;
    {
        MainWindow window;
        QObject::connect(signalMgr, &SignalMgr::gameRemoved, [&](quint64 id) { removed.push_back(id); });
        // LM_TRY_EQ keeps processing events until the delayed tidy emits gameRemoved for the gone
        // game.
        LM_TRY_EQ(removed, std::vector<quint64>{1000042});
    }
    spdlog::set_default_logger(previous);
    const std::vector<std::string> lines = sink->last_formatted();
    // Exactly one line must start with the file, the function tidyDb and the message tidyDb.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &l) { return l.rfind("mainwindow.cpp tidyDb tidyDb", 0) == 0; }),
              1);
    db::Game row;
    EXPECT_FALSE(DbUtil::getById(gone.id, row));
}

// A covered widget in a layout, as the main window's stack is.
struct Covered {
    // host is declared first, so it is built before the widgets that the layout and LoadingWidget
    // attach to it. covered is created without a parent and becomes host's child through the
    // layout.
    QWidget host;
    QWidget *covered = new QWidget;
    LoadingWidget *loading;
    Covered()
    {
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(covered);
        loading = new LoadingWidget(covered, &host);
        host.resize(400, 300);
        host.show();
    }
};

TEST_F(WindowTest, LoadingPageRestoresTheCoveredWidgetOrOffersRetry)
{
    {
        Covered c;
        int recovered = 0;
        QObject::connect(c.loading, &LoadingWidget::recovered, [&] { ++recovered; });
        // A 200 result succeeds at once: the loading page hides, the covered widget is back at
        // layout index 0, and recovered is not emitted.
        c.loading->showLoading([] { return std::make_pair(200, QString("anything")); });
        LM_TRY_TRUE(c.loading->isDone());
        EXPECT_EQ(recovered, 0);
        EXPECT_TRUE(c.covered->isVisible());
        EXPECT_FALSE(c.loading->isVisible());
        EXPECT_EQ(c.host.layout()->indexOf(c.covered), 0);
    }
    {
        Covered c;
        // Code 272 shows its own failure text, ignores the returned text and leaves the covered
        // widget hidden.
        c.loading->showLoading([] { return std::make_pair(272, QString("ignored")); });
        LM_TRY_EQ(c.loading->failureText(), QString("离线"));
        EXPECT_FALSE(c.covered->isVisible());
    }
    Covered c;
    // The code and the run count are atomics because the loader may run off the GUI thread while
    // the test changes code.
    std::atomic<int> code{500};
    std::atomic<int> runs{0};
    c.loading->showLoading([&] {
        ++runs;
        return std::make_pair(code.load(), QString());
    });
    int recovered = 0;
    QObject::connect(c.loading, &LoadingWidget::recovered, [&] { ++recovered; });
    LM_TRY_EQ(c.loading->failureText(), QString("加载失败"));
    EXPECT_TRUE(c.loading->isVisible());
    code = 200;
    // Retry runs the loader again; with code now 200 it succeeds, making two runs in all.
    c.loading->findChild<QPushButton *>("btnTry2")->click();
    LM_TRY_TRUE(c.loading->isDone());
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(c.covered->isVisible());
    // The success after a failure is announced once (the window asks its page again).
    EXPECT_EQ(recovered, 1);
}

TEST_F(WindowTest, BusyOverlayBelongsToItsHolder)
{
    QWidget parent;
    parent.resize(300, 200);
    // The holder owns the overlay. A second showOver on the same holder reuses it with the new
    // text, leaving one child, and reset removes it.
    LoadingWidget2::Holder holder;
    LoadingWidget2::showOver(holder, &parent);
    ASSERT_TRUE(holder.get());
    EXPECT_EQ(holder.get()->text(), "加载中");
    EXPECT_EQ(holder.get()->size(), parent.size());
    LoadingWidget2::showOver(holder, &parent, "正在获取");
    EXPECT_EQ(holder.get()->text(), "正在获取");
    EXPECT_EQ(parent.findChildren<LoadingWidget2 *>().size(), 1);
    holder.reset();
    EXPECT_TRUE(parent.findChildren<LoadingWidget2 *>().isEmpty());
}

TEST_F(WindowTest, SettingsSeamsOpenTheSettingsDialogOnTheirPage)
{
    // registerDialogSeams puts the real dialogs behind the seams, so each open call shows a
    // SettingDialog whose current stack page is checked.
    registerDialogSeams();
    const struct {
        void (*open)();
        const char *page;
    } cases[] = {{AppDialogs::openSettings, "pageRoutine"}, {AppDialogs::openEmulatorSettings, "pageEmu"}};
    for (const auto &c : cases) {
        QString shown;
        lmtest::onNextModal([&](QDialog *dialog) {
            if (qobject_cast<SettingDialog *>(dialog))
                shown = dialog->findChild<QStackedWidget *>("stack")->currentWidget()->objectName();
        });
        c.open();
        EXPECT_EQ(shown, c.page);
    }
}

} // namespace

TEST_F(WindowTest, GameInfoButtonAndDownloadRunTakeTheWindowsRoadsWhileItLives)
{
    {
        MainWindow window;
        // Both static hooks are set while a MainWindow exists, and the window's destruction clears
        // them.
        EXPECT_TRUE(GameInfoDialog::gameButtonRoad);
        EXPECT_TRUE(DownloadWidget::launchGame);
    }
    // A late click after the window is gone only logs; it never reaches a destroyed window.
    EXPECT_FALSE(GameInfoDialog::gameButtonRoad);
    EXPECT_FALSE(DownloadWidget::launchGame);
}
