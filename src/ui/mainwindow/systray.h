#pragma once
// The notification-area icon: a click (or a click on its balloon) brings the main window back;
// its menu offers "显示" and "退出" (which ends the event loop with 0 at once, without the window's
// close rules). The balloon of the first hide to the tray is the main window's (showHint).
// Made by the main window, as its child. GUI thread only.

#include <QSystemTrayIcon>

class QMenu;
class QWidget;

class Systray : public QSystemTrayIcon
{
    Q_OBJECT
public:
    explicit Systray(QWidget *mainWindow);

    // A balloon without icon for 1000 ms.
    void showHint(const QString &title, const QString &text);
    int hintsShown() const { return m_hints; }
    QMenu *menu() const { return m_menu; }

public slots:
    void onIconActivated(QSystemTrayIcon::ActivationReason reason);

private:
    void initTrayIcon();
    void initMenu();
    void bringBack();

    QWidget *m_window;
    QMenu *m_menu = nullptr;
    int m_hints = 0;
};
