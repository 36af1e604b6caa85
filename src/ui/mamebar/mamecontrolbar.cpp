/*
 * Builds the bar's window and its menu bar from a fixed table of menu title, item text and command
 * id; triggering an action emits command with that id for the controller to carry out.
 */
#include "ui/mamebar/mamecontrolbar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

MameControlBar::MameControlBar(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_menuBar(new QMenuBar(this))
{
    setObjectName("LumoraMameControlBar");
    // Together with WindowDoesNotAcceptFocus, this lets the bar appear without taking keyboard
    // focus away from the game window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->addWidget(m_menuBar);

    const struct
    {
        const char *menu;
        const char *item;
        int id;
    } items[] = {
        {"文件(F)", "退出游戏", QuitGame},
        {"工具(T)", "按键设置(Tab)", SendTab},
        {"工具(T)", "全屏切换", FullScreen},
        {"工具(T)", "截图", Screenshot},
        {"帮助(H)", "操作说明", Help},
    };
    QMenu *menu = nullptr;
    for (const auto &item : items) {
        // A new menu starts only when the title differs from the previous row's, so rows for one
        // menu must stay adjacent; the three 工具(T) rows share one menu, giving three menus in all.
        if (menu == nullptr || menu->title() != QString::fromUtf8(item.menu))
            menu = m_menuBar->addMenu(QString::fromUtf8(item.menu));
        QAction *action = menu->addAction(QString::fromUtf8(item.item));
        action->setData(item.id);
        connect(action, &QAction::triggered, this, [this, id = item.id] { emit command(id); });
    }
}

int MameControlBar::barHeight() const
{
    // The extra 2 covers the layout's one-pixel top and bottom margins.
    return m_menuBar->sizeHint().height() + 2;
}
