#pragma once
// MainWindow: the program's one top-level window. Frameless; its stack shows the web page (the
// bridge's page host) in place of the widget pages, which stay hidden behind it. It owns the tray
// icon, the loading page that covers the stack while the start-up task runs, and the frameless
// helper. After construction it runs the start-up sequence: the start-up task (10 ms), the
// library tidy and the gamepad poller (1000 ms later), the update check (3000 ms, when on). It
// saves its geometry on close, hides to the tray or asks before quitting while downloads run,
// comes to the front when a second program copy starts, and has three hidden shortcuts.
//
// The bridge and the roads reach it through WindowControl (app/windowcontrol.h). The launch and
// download roads live in src/app/ (LaunchRoad, DownloadRoads); the methods of the same names here
// are thin forwards for the widgets.
//
// GUI thread only. mainWindowInstance (ui/widgets/mainwindowref.h) points at it while it exists.

#include "app/windowcontrol.h"
#include "db/rows.h"
#include "download/downloadtypes.h"

#include <QMainWindow>
#include <functional>

class AppBridge;
class FramelessHelper;
class LoadingWidget;
class ProgressButton;
class UserInfoWidget;
class Systray;
class WebPage;
namespace Ui {
class MainWindow;
}
namespace dadezo {
struct DownloadUrl;
}

class MainWindow : public QMainWindow, public WindowControl
{
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // WindowControl
    void minimizeWindow() override;
    void setWindowMaximized(bool maximized) override;
    void closeWindow() override;
    void startWindowDrag() override;
    bool isWindowMaximized() const override;
    void wakeWindow() override;
    QObject *windowObject() override { return this; }
    void activateMainWindow() override;
    std::shared_ptr<void> showBusyOverlay(const QString &text = {}) override;

    // The launch and download roads (app/launchroad.h, app/downloadroads.h).
    void onLaunchGame(const db::Game &game, ProgressButton *button = nullptr);
    void onGameButtonClicked(const db::Game &game, ProgressButton *button);
    void downloadGame(const db::Game &game, ProgressButton *button);
    bool startWebDownload(const db::Game &game, const dadezo::DownloadUrl &urls);
    void downloadEmulatorOfGame(const db::Game &game, ProgressButton *button = nullptr);
    void webDownloadEmulator(int emuType);
    void webInstallModule(int moduleId);

    // Whether the system has a notification area (tests replace it). Without one, closing with
    // IsTray on behaves as with it off, so the window can never vanish for good.
    static std::function<bool()> trayAvailable;
    // The first show of the process sizes and centres the window; tests reset it.
    static void resetFirstShowForTesting();

    Systray *tray() const { return m_tray; }
    LoadingWidget *loadingWidget() const { return m_loading; }
    UserInfoWidget *userInfo() const { return m_userInfo; }
    WebPage *webPage() const { return m_webPage; }
    FramelessHelper *framelessHelper() const { return m_frameless; }
    Ui::MainWindow *form() const { return ui; }

    // The hidden shortcuts' actions.
    void showGameInfoById();
    void clearCacheAndRestart();

public slots:
    void on_tbGamepadTest_clicked();
    void on_tbSearch_clicked();
    void on_tbAvatar_clicked();
    void onTaskStatusChanged(DownloadInfo info);
    void onLeftNavItemChanged(int index);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkRomPath();
    void initView();
    void initSignal();
    void initAfterUI();
    // The library tidy about a second after start-up (app/librarytidy.h); the games it dropped
    // reach the signal hub as removals, so every list and the page follow.
    void tidyDb();
    void checkUpdate();

    Ui::MainWindow *ui;
    UserInfoWidget *m_userInfo = nullptr;
    FramelessHelper *m_frameless = nullptr;
    Systray *m_tray = nullptr;
    bool m_balloonOnce = true;
    LoadingWidget *m_loading = nullptr;
    WebPage *m_webPage = nullptr;
};
