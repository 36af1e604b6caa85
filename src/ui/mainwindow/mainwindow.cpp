/*
 * The frameless main window ties the program together. The constructor creates the signal hub, the
 * loading page, the tray and the user popup, publishes the window through mainWindowInstance and
 * window control, installs the static roads for the game dialog, the download list and the
 * single-instance wake, and adds the frameless helper. It checks the game folder; unless a
 * termination was handled, it builds the web start page, connects signals and shortcuts, and 10 ms
 * later runs the startup task behind the loading page. Closing saves the geometry, then hides to
 * the tray or asks before quitting while downloads run. The remaining methods forward to Qt, the
 * frameless helper, DownloadRoads or LaunchRoad.
 */
#include "ui/mainwindow/mainwindow.h"

#include "ui_mainwindow.h"

#include "app/dialogseams.h"
#include "app/downloadroads.h"
#include "app/gamefolder.h"
#include "app/launchroad.h"
#include "app/librarytidy.h"
#include "app/signalmgr.h"
#include "app/startuptask.h"
#include "corekit/platform/qt/framelesshelper.h"
#include "db/dbutil.h"
#include "download/downloadmgr.h"
#include "ui/mainwindow/leftnavwidget.h"
#include "ui/pages/classifywidget.h"
#include "ui/pages/mygamewidget.h"
#include "ui_leftnavwidget.h"
#include "ui/mainwindow/loadingwidget.h"
#include "ui/dialogs/gameinfodialog.h"
#include "ui/dialogs/gamepadtestdialog.h"
#include "ui/dialogs/userinfowidget.h"
#include "ui/mainwindow/systray.h"
#include "ui/pages/downloadwidget.h"
#include "ui/widgets/mainwindowref.h"
#include "ui/widgets/progressbutton.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/instancewake.h"
#include "utils/lmtasks.h"
#include "utils/lmutil.h"
#include "web/appbridge.h"
#include "web/webpage.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <spdlog/spdlog.h>

namespace {
// This flag is shared by every MainWindow in the process, so only the first show sizes and centres
// a window. Tests reset it.
bool g_firstShow = true;
}

// Tests can replace this check. closeEvent calls it only when it is set.
std::function<bool()> MainWindow::trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

void MainWindow::resetFirstShowForTesting()
{
    g_firstShow = true;
}

MainWindow::MainWindow() : QMainWindow(nullptr, Qt::FramelessWindowHint), ui(new Ui::MainWindow)
{
    new SignalMgr(this);
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/icon/lumora.ico")));
    setWindowTitle(QCoreApplication::translate("LM", "露莫模拟器"));
    // The loading page covers the whole page stack.
    m_loading = new LoadingWidget(ui->stack, this);
    m_tray = new Systray(this);
    m_userInfo = new UserInfoWidget(this);
    // This is set before checkRomPath, so a settings dialog opened there already has this window
    // as its owner.
    mainWindowInstance = this;
    setWindowControl(this);
    // The game-information dialog's button and the download list's "运行" take the window's roads.
    GameInfoDialog::gameButtonRoad = [this](const db::Game &game, ProgressButton *button) {
        onGameButtonClicked(game, button);
    };
    DownloadWidget::launchGame = [this](const db::Game &game) { onLaunchGame(game); };
    InstanceWake::setWakeHandler([this] { wakeWindow(); });

    SPDLOG_DEBUG("installWindowAgent");
    m_frameless = new FramelessHelper(this);
    m_frameless->setResizeMargins(QMargins(3, 3, 3, 3));
    // The resize margins are 3 px on each side. A title bar height of 0 means moving is started
    // only through startWindowDrag.
    m_frameless->setTitleBarHeight(0);

    checkRomPath();
    // Ended while the settings asked (a termination signal): the run ends before its event loop,
    // and nothing more is built for it.
    if (LmUtil::terminationHandled())
        return;
    if (DownloadMgr *manager = DownloadMgr::instance())
        manager->lastTaskId.exchange(DbUtil::getDownloadTaskLastId());
    initView();
    initSignal();
    QTimer::singleShot(10, Qt::PreciseTimer, this, &MainWindow::initAfterUI);
}

MainWindow::~MainWindow()
{
    InstanceWake::setWakeHandler({});
    GameInfoDialog::gameButtonRoad = {};
    DownloadWidget::launchGame = {};
    // Window control is cleared only while it still points at this window.
    if (windowControl() == this)
        setWindowControl(nullptr);
    mainWindowInstance = nullptr;
    delete ui;
}

void MainWindow::checkRomPath()
{
    // The stored folder is the user's choice and is never replaced here: when it cannot be used
    // now (an unplugged drive, a folder refused for the library), the settings dialog asks.
    const std::string romPath = appConfig ? appConfig->snapshot().RomPath : std::string();
    const GameFolder::Verdict verdict = GameFolder::prepare(romPath);
    if (verdict == GameFolder::Verdict::Usable) {
        // The update check is scheduled only when the folder is usable, 3 s later. The settings
        // path below schedules none.
        if (appConfig->CheckUpdate)
            QTimer::singleShot(3000, Qt::CoarseTimer, this, &MainWindow::checkUpdate);
        return;
    }
    SPDLOG_WARN("game folder \"{}\" {}: asking in the settings", romPath, GameFolder::name(verdict));
    AppDialogs::openSettings();
}

void MainWindow::checkUpdate()
{
    // A window that is still hidden (for example, one that went to the tray) skips the check.
    if (isHidden()) {
        SPDLOG_INFO("hidden, cancel check update");
        return;
    }
    LmUtil::needUpdate(false, this);
}

void MainWindow::initView()
{
    SPDLOG_DEBUG("initView");
    auto *bridge = new AppBridge;
    // The web page takes the featured page's index, so the stack indices used by the navigation
    // ids stay the same.
    m_webPage = new WebPage(QStringLiteral("bridge"), bridge, QStringLiteral("featured"), ui->stack);
    const int index = ui->stack->indexOf(ui->pageFeatured);
    ui->stack->insertWidget(index, m_webPage);
    ui->stack->removeWidget(ui->pageFeatured);
    ui->pageFeatured->hide();
    ui->wigLeftNav->hide();
    ui->wigTitleBar->hide();
    ui->stack->setCurrentIndex(0);
    // The stack takes the window's size: no page (the hidden widget pages among them) makes the
    // window wider or taller than the screen it is placed on.
    for (int i = 0; i < ui->stack->count(); ++i)
        ui->stack->widget(i)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ui->tbAvatar->setIcon(QIcon(QStringLiteral(":/icon/lumora_new.png")));
    ui->tbGamepadTest->setIcon(QIcon(QStringLiteral(":/icon/ic_gamepad.svg")));
    ui->tbSearch->setIcon(QIcon(QStringLiteral(":/icon/ic_search.svg")));
}

void MainWindow::initSignal()
{
    SPDLOG_DEBUG("initSignal");
    connect(ui->wigLeftNav, &LeftNavWidget::itemChanged, this, &MainWindow::onLeftNavItemChanged);
    if (DownloadMgr *manager = DownloadMgr::instance())
        connect(manager, &DownloadMgr::taskStatusChanged, this, &MainWindow::onTaskStatusChanged,
                Qt::QueuedConnection);
    if (lmTasksInstance)
        connect(lmTasksInstance, &LmTasks::gamepadsChanged, this, [this](int count) {
            ui->tbGamepadTest->count = count;
            ui->tbGamepadTest->update();
        });
    // Each shortcut belongs to the window and ignores auto-repeat, so holding the keys fires it
    // once.
    const auto shortcut = [this](const QKeySequence &keys, auto action) {
        auto *s = new QShortcut(keys, this);
        s->setAutoRepeat(false);
        connect(s, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(QStringLiteral("Ctrl+Alt+S")), [] { AppDialogs::openSettings(); });
    shortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+F")), [this] { showGameInfoById(); });
    shortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+Del")), [this] { clearCacheAndRestart(); });
}

void MainWindow::showGameInfoById()
{
    const QString text = AppDialogs::getText(tr("查看游戏信息"), tr("请输入游戏ID"));
    bool ok = false;
    // For example, " 1234567 " trims to 1234567, which is above 999999, so the info opens. "123",
    // "abc" or an empty text opens nothing.
    const qlonglong id = text.trimmed().toLongLong(&ok, 10);
    if (ok && id > 999999)
        AppDialogs::showGameInfo(id);
}

void MainWindow::clearCacheAndRestart()
{
    GameFolder::clearUnlessHoldingGames(tmpFolderPath);
    GameFolder::clearUnlessHoldingGames(cacheFolderPath);
    SPDLOG_INFO("clear cache");
    // The program leaves its event loop with the restart code instead of 0.
    QCoreApplication::exit(LmUtil::kRestartCode);
}

void MainWindow::initAfterUI()
{
    SPDLOG_DEBUG("initAfterUI");
    // The page loaded behind the loading page while the start failed (the portal unreachable):
    // once a retry gets through, its start view asks the portal again.
    connect(m_loading, &LoadingWidget::recovered, this, [this] {
        if (appBridge && m_webPage)
            emit appBridge->navigate(m_webPage->route);
    });
    // The loading page waits for the task in a nested loop, so the page outlives the step.
    ClassifyWidget *classify = ui->pageClassify;
    m_loading->showLoading([classify] {
        return startupTask([classify](const std::shared_ptr<std::string> &msg) { return classify->initData(msg); });
    });
    // One second later the library is tidied, then the background tasks start.
    QTimer::singleShot(1000, Qt::PreciseTimer, this, [this] {
        tidyDb();
        if (lmTasksInstance)
            lmTasksInstance->start();
    });
}

void MainWindow::tidyDb()
{
    SPDLOG_DEBUG("tidyDb");
    // Each id that LibraryTidy removed is announced as a removed game.
    for (const std::int64_t id : LibraryTidy::run()) {
        if (signalMgr)
            emit signalMgr->gameRemoved(static_cast<quint64>(id));
    }
}

void MainWindow::on_tbGamepadTest_clicked()
{
    GamepadTestDialog dialog(this);
    dialog.exec();
}

void MainWindow::on_tbSearch_clicked()
{
    // Clicking group id 1 goes through onBgItemButtonClicked, then itemChanged(1) and
    // onLeftNavItemChanged, which shows the classify page and runs its first search.
    if (QAbstractButton *classify = ui->wigLeftNav->form()->bgItem->button(1))
        classify->click();
    ui->pageClassify->focusKeyword();
}

void MainWindow::on_tbAvatar_clicked()
{
    // A click while the popup is showing does nothing; the popup hides itself when it loses the
    // focus.
    if (!m_userInfo->isHidden())
        return;
    // Centred under the avatar button, below the title bar.
    const QPoint at(ui->tbAvatar->x() + ui->tbAvatar->width() / 2 + ui->wigLeftNav->width() - m_userInfo->width() / 2,
                    ui->wigTitleBar->height());
    m_userInfo->move(mapToGlobal(at));
    m_userInfo->showPopup();
}

void MainWindow::onTaskStatusChanged(DownloadInfo) {}

void MainWindow::onLeftNavItemChanged(int index)
{
    ui->stack->setCurrentIndex(index);
    if (appConfig)
        appConfig->LeftNavIndex = index;
    // The first search runs only once, on the first visit to the classify page.
    if (index == 1 && ui->pageClassify->needFirstSearch) {
        ui->pageClassify->needFirstSearch = false;
        ui->pageClassify->on_btnReset_clicked();
        ui->pageClassify->search(1);
    } else if (index == 2) {
        ui->pageMyGame->initIfNeed();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (appConfig) {
        // The size and maximised state are saved before the tray decision, so a hide to the tray
        // saves them too.
        appConfig->W = width();
        appConfig->H = height();
        appConfig->Maximized = isMaximized();
        appConfig->save();
    }
    if (appConfig && appConfig->IsTray && trayAvailable && trayAvailable()) {
        hide();
        // The tray hint is shown on the first hide only, once per window.
        if (m_balloonOnce) {
            m_tray->showHint(tr("提示"), tr("已最小化到托盘"));
            m_balloonOnce = false;
        }
        event->ignore();
        return;
    }
    std::size_t running = 0;
    if (DownloadMgr *manager = DownloadMgr::instance()) {
        // runningIds is read under the manager's taskMutex.
        std::lock_guard lock(manager->taskMutex);
        running = manager->runningIds.size();
    }
    // The question is asked only while downloads run. Any answer other than Ok keeps the window
    // open.
    if (running != 0
        && AppDialogs::message(tr("提示"), tr("下载任务还未完成，确认退出？"), MessageIcon::Warning, MessageButton::Ok,
                               MessageButton::Cancel)
               != MessageButton::Ok) {
        event->ignore();
        return;
    }
    SPDLOG_INFO("closeEvent");
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    if (g_firstShow) {
        g_firstShow = false;
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // For example, an available area of 1366×728 with a stored 1440×900 gives 1366×728,
            // and (1366 − 1366) / 2 = 0 places it at the area's origin.
            const int w = std::min(area.width(), appConfig ? appConfig->W : 1440);
            const int h = std::min(area.height(), appConfig ? appConfig->H : 900);
            resize(w, h);
            move(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2);
        }
        // The window is maximised after the resize, so the centred size is the one it restores to.
        if (appConfig && appConfig->Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    QMainWindow::showEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::minimizeWindow()
{
    showMinimized();
}

void MainWindow::setWindowMaximized(bool maximized)
{
    if (maximized)
        showMaximized();
    else
        showNormal();
}

void MainWindow::closeWindow()
{
    close();
}

void MainWindow::startWindowDrag()
{
    m_frameless->startMove();
}

bool MainWindow::isWindowMaximized() const
{
    return isMaximized();
}

void MainWindow::wakeWindow()
{
    // Waking always restores the normal state, even from maximised, whereas activateMainWindow
    // clears only the minimised flag.
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::activateMainWindow()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

std::shared_ptr<void> MainWindow::showBusyOverlay(const QString &text)
{
    // The caller keeps the returned pointer. The Holder inside is destroyed when the last copy is
    // released.
    auto holder = std::make_shared<LoadingWidget2::Holder>();
    LoadingWidget2::showOver(*holder, this, text);
    return holder;
}

void MainWindow::onLaunchGame(const db::Game &game, ProgressButton *button)
{
    LaunchRoad::onLaunchGame(game, button);
}

void MainWindow::onGameButtonClicked(const db::Game &game, ProgressButton *button)
{
    DownloadRoads::onGameButtonClicked(game, button);
}

void MainWindow::downloadGame(const db::Game &game, ProgressButton *button)
{
    DownloadRoads::downloadGame(game, button);
}

bool MainWindow::startWebDownload(const db::Game &game, const dadezo::DownloadUrl &urls)
{
    return DownloadRoads::startWebDownload(game, urls);
}

void MainWindow::downloadEmulatorOfGame(const db::Game &game, ProgressButton *button)
{
    DownloadRoads::downloadEmulatorOfGame(game, button);
}

void MainWindow::webDownloadEmulator(int emuType)
{
    DownloadRoads::webDownloadEmulator(emuType);
}

void MainWindow::webInstallModule(int moduleId)
{
    DownloadRoads::webInstallModule(moduleId);
}
