#include "ui/mamebar/mamebarcontroller.h"

#include "ui/mamebar/mamecontrolbar.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <spdlog/spdlog.h>

using corekit::platform::findProcessWindow;

namespace {

constexpr int kTickMs = 50;
constexpr int kKeyDelayMs = 80;

} // namespace

MameBarController &MameBarController::instance()
{
    static auto *controller = new MameBarController;
    return *controller;
}

void MameBarController::open(WindowId mameWindow)
{
    close();
    m_windows = corekit::platform::foreignWindows();
    if (!m_windows->available()) {
        SPDLOG_DEBUG("no window system for the MAME control bar");
        return;
    }
    if (!m_windows->exists(mameWindow))
        return;
    m_mameWindow = mameWindow;
    m_mamePid = m_windows->processId(mameWindow);
    m_bar = new MameControlBar;
    connect(m_bar, &MameControlBar::command, this, &MameBarController::runCommand);
    m_timer = new QTimer(QCoreApplication::instance());
    connect(m_timer, &QTimer::timeout, this, &MameBarController::sync);
    m_timer->start(kTickMs);
    sync();
}

void MameBarController::close()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_timer = nullptr;
    if (m_bar) {
        m_bar->hide();
        m_bar->deleteLater();
    }
    m_bar = nullptr;
    m_mameWindow = 0;
    m_mamePid = 0;
    m_fullScreen = false;
    m_ownerSet = false;
}

void MameBarController::sync()
{
    if (!m_bar)
        return;
    // MAME may replace its window (a new video mode); the bar follows the process's main window.
    if (const WindowId main = findProcessWindow(*m_windows, m_mamePid); main != 0 && main != m_mameWindow) {
        m_mameWindow = main;
        m_ownerSet = false;
    }
    if (!m_windows->exists(m_mameWindow)) {
        close();
        return;
    }
    if (m_windows->isMinimized(m_mameWindow) || !m_windows->isVisible(m_mameWindow)) {
        m_bar->hide();
        return;
    }
    const WindowId active = m_windows->activeWindow();
    if (!barInFront(active) && m_windows->processId(active) != m_mamePid) {
        m_bar->hide();
        return;
    }
    const std::optional<corekit::platform::WindowRect> client = m_windows->clientRect(m_mameWindow);
    if (!client) {
        m_bar->hide();
        return;
    }
    const int height = m_bar->barHeight();
    // The strip just above the client area; a window at the top of the screen gets it over its top.
    m_bar->setGeometry(client->x, std::max(0, client->y - height), client->width, height);
    if (!m_bar->isVisible()) {
        m_bar->show();
        // Showing a tool window makes Qt name its own owner; the MAME window takes its place.
        m_ownerSet = false;
    }
    if (!m_ownerSet)
        m_ownerSet = m_windows->setOwner(barWindow(), m_mameWindow);
    m_bar->raise();
}

void MameBarController::runCommand(int id)
{
    if (!m_bar)
        return; // the commands come from the bar's menus
    switch (id) {
    case MameControlBar::QuitGame:
        m_windows->requestClose(m_mameWindow);
        break;
    case MameControlBar::SendTab:
        sendTab();
        break;
    case MameControlBar::FullScreen:
        toggleFullScreen();
        break;
    case MameControlBar::Screenshot:
        saveScreenshot();
        break;
    case MameControlBar::Help:
        showMessage(QMessageBox::Information, QString::fromUtf8("MAME 操作说明"),
                    QString::fromUtf8("游戏画面内按 Tab：打开/关闭 MAME 配置与按键映射菜单\n"
                                      "工具菜单「按键设置(Tab)」：向游戏发送 Tab\n"
                                      "文件：退出当前游戏\n"
                                      "工具：切换全屏或保存截图"));
        break;
    default:
        break;
    }
}

void MameBarController::toggleFullScreen()
{
    if (!m_bar || !m_windows->exists(m_mameWindow))
        return;
    m_fullScreen = !m_fullScreen;
    m_windows->setFullScreen(m_mameWindow, m_fullScreen);
}

void MameBarController::sendTab()
{
    if (!m_bar || !m_windows->exists(m_mameWindow))
        return;
    // The bar must not keep the focus the key is meant for: first the game goes to the front,
    // then the key follows once the window system has moved the focus.
    QTimer::singleShot(kKeyDelayMs, QCoreApplication::instance(), [this] {
        if (!m_bar)
            return;
        const WindowId main = findProcessWindow(*m_windows, m_mamePid);
        const WindowId target = main != 0 ? main : m_mameWindow;
        if (!m_windows->exists(target))
            return;
        m_bar->hide();
        m_windows->activate(target);
        QTimer::singleShot(kKeyDelayMs, QCoreApplication::instance(), [this] {
            if (m_windows)
                m_windows->sendKey(corekit::platform::WindowKey::Tab);
        });
    });
}

QString MameBarController::screenshotFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/Lumora/Screenshots";
}

QString MameBarController::screenshotPath(const QDir &folder, const QDateTime &time)
{
    const QString stem = "MAME_" + time.toString("yyyyMMdd_HHmmss");
    QString path = folder.filePath(stem + ".png");
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = folder.filePath(QString("%1_%2.png").arg(stem).arg(n));
    return path;
}

void MameBarController::saveScreenshot()
{
    if (!m_bar || !m_windows->exists(m_mameWindow))
        return;
    const QDir folder(screenshotFolder());
    folder.mkpath(".");
    const QString path = screenshotPath(folder, QDateTime::currentDateTime());
    const std::optional<corekit::platform::WindowImage> picture = m_windows->capture(m_mameWindow);
    bool saved = false;
    if (picture && picture->width > 0 && picture->height > 0) {
        const QImage image(reinterpret_cast<const uchar *>(picture->pixels.data()), picture->width, picture->height,
                           picture->width * 4, QImage::Format_ARGB32);
        saved = image.save(path, "PNG");
    }
    if (!saved) {
        showMessage(QMessageBox::Critical, QString::fromUtf8("截图失败"), QString::fromUtf8("无法抓取当前游戏窗口。"));
        return;
    }
    showMessage(QMessageBox::Information, QString::fromUtf8("截图成功"),
                QString::fromUtf8("截图已保存到：\n%1").arg(QDir::toNativeSeparators(path)));
}

void MameBarController::setMessagePresenter(MessagePresenter presenter)
{
    m_presenter = std::move(presenter);
}

void MameBarController::showMessage(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    if (m_presenter) {
        m_presenter(icon, title, text);
        return;
    }
    // The game may end while the message is open: closing the bar then deletes the box with it,
    // so the box lives on the heap and is only deleted here when it still exists.
    const QPointer<QMessageBox> box = new QMessageBox(icon, title, text, QMessageBox::Ok, m_bar);
    box->exec();
    delete box.data();
}

MameBarController::WindowId MameBarController::barWindow() const
{
    return m_bar ? static_cast<WindowId>(m_bar->winId()) : 0;
}

bool MameBarController::barInFront(WindowId active) const
{
    // The bar itself, or one of its menus while it is open.
    return (active != 0 && active == barWindow()) || QApplication::activePopupWidget() != nullptr;
}
