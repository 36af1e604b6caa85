#pragma once
// The MAME control bar's window: a frameless tool window holding one menu bar whose actions carry
// the command ids below. It only shows the menus and reports the chosen command; placing it and
// carrying the commands out is MameBarController's work. GUI thread only.

#include <QWidget>

class QMenuBar;

class MameControlBar : public QWidget
{
    Q_OBJECT
public:
    enum Command {
        QuitGame = 1001,
        FullScreen = 1007,
        Screenshot = 1008,
        Help = 1009,
        SendTab = 1010,
    };

    explicit MameControlBar(QWidget *parent = nullptr);

    // The bar's height: the menu bar's own height and one pixel above and below.
    int barHeight() const;
    QMenuBar *menuBar() const { return m_menuBar; }

signals:
    void command(int id);

private:
    QMenuBar *m_menuBar;
};
