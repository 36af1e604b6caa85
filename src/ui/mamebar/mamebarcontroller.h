#pragma once
// The one MAME control bar of the program and its state: the MAME window it sits on, the MAME
// process, the full-screen flag and the 50 ms tick that keeps the bar on the top edge of the MAME
// window's client area, hidden while MAME is minimised or another program is in front.
//
// GUI thread only: the MAME adapter queues open and close to the GUI thread, the timers fire
// there and the menu commands run there. instance() is made at the first call and never deleted.

#include "corekit/platform/foreignwindows.h"
#include "ui/mamebar/mamecontrolbar.h"

#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QTimer;

class MameBarController : public QObject
{
    Q_OBJECT
public:
    using WindowId = corekit::platform::WindowId;
    // Shows a message box owned by the bar (tests replace it).
    using MessagePresenter = std::function<void(QMessageBox::Icon, const QString &title, const QString &text)>;

    static MameBarController &instance();

    // Opens the bar over the MAME window (closing an open one first); nothing when the window
    // no longer exists or there is no window system.
    void open(WindowId mameWindow);
    // Closes the bar and clears the state; harmless when no bar is open.
    void close();
    // One tick.
    void sync();
    // Carries out a menu command (MameControlBar::Command); other ids do nothing.
    void runCommand(int id);

    // The bar while it is open, else null.
    MameControlBar *bar() const { return m_bar; }
    WindowId mameWindow() const { return m_mameWindow; }
    bool fullScreen() const { return m_fullScreen; }

    void setMessagePresenter(MessagePresenter presenter);

    // The screenshot folder: the pictures folder's "Lumora/Screenshots".
    static QString screenshotFolder();
    // "MAME_yyyyMMdd_HHmmss.png" in the folder; when that file exists already, the first free
    // name with "_1", "_2", ... before the extension.
    static QString screenshotPath(const QDir &folder, const QDateTime &time);

private:
    MameBarController() = default;

    // Types Tab into the game 80 ms later, after bringing the game's window to the front.
    void sendTab();
    void saveScreenshot();
    void toggleFullScreen();
    void showMessage(QMessageBox::Icon icon, const QString &title, const QString &text);
    WindowId barWindow() const;
    bool barInFront(WindowId active) const;

    std::shared_ptr<corekit::platform::ForeignWindows> m_windows;
    QPointer<MameControlBar> m_bar;
    QPointer<QTimer> m_timer;
    WindowId m_mameWindow = 0;
    int m_mamePid = 0;
    bool m_fullScreen = false;
    bool m_ownerSet = false; // the bar's window names the MAME window as its owner
    MessagePresenter m_presenter;
};
