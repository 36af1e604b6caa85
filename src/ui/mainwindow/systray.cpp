/*
 * Builds the notification-area icon that belongs to the main window. The constructor sets the
 * tooltip and icon, connects icon clicks and balloon clicks to bringBack, builds the two-item menu
 * and then shows the icon. showHint counts every balloon it raises.
 */
#include "ui/mainwindow/systray.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QWidget>
#include <spdlog/spdlog.h>

Systray::Systray(QWidget *mainWindow) : QSystemTrayIcon(mainWindow), m_window(mainWindow)
{
    initTrayIcon();
    SPDLOG_DEBUG("Systray init");
    initMenu();
    show();
}

void Systray::initTrayIcon()
{
    setToolTip(QStringLiteral("Lumora"));
    setIcon(QIcon(QStringLiteral(":/lumora.ico")));
    connect(this, &QSystemTrayIcon::activated, this, &Systray::onIconActivated);
    connect(this, &QSystemTrayIcon::messageClicked, this, [this] { bringBack(); });
}

void Systray::initMenu()
{
    m_menu = new QMenu(m_window);
    m_menu->addAction(tr("显示"), this, [this] { bringBack(); });
    m_menu->addAction(tr("退出"), this, [] { QCoreApplication::exit(0); });
}

// Restores the window whether it is hidden to the tray or minimised, then raises it above other
// windows.
void Systray::bringBack()
{
    m_window->activateWindow();
    m_window->showNormal();
    m_window->raise();
}

void Systray::onIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a plain click restores the window and a context request opens the menu at the cursor;
    // double and middle clicks do nothing.
    if (reason == QSystemTrayIcon::Trigger)
        bringBack();
    else if (reason == QSystemTrayIcon::Context)
        m_menu->exec(QCursor::pos());
}

void Systray::showHint(const QString &title, const QString &text)
{
    // The running count can be read through hintsShown.
    ++m_hints;
    showMessage(title, text, QSystemTrayIcon::NoIcon, 1000);
}
