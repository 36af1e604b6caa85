/*
 * Tests the MAME control bar against a fake foreign-window system: SetUp installs a
 * FakeForeignWindows, adds one active MAME window and sends every message the controller would
 * show into a vector instead. Each test then opens or syncs the controller and checks the bar's
 * geometry, owner, visibility, commands and screenshots against what the fake recorded. The
 * controller comes from instance(), so its bar and presenter outlive a test unless TearDown clears
 * them. The fake must be installed before open() or sync() so that the controller queries it
 * rather than the real desktop.
 */
#include "eventwait.h"
#include "ui/mamebar/mamebar.h"
#include "ui/mamebar/mamebarcontroller.h"
#include "ui/mamebar/mamecontrolbar.h"

#include "corekit/platform/fakewindows.h"
#include "tempenv.h"

#include <QAction>
#include <QFileInfo>
#include <QMenuBar>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using corekit::platform::FakeForeignWindows;
using corekit::platform::WindowId;
using corekit::platform::WindowKey;
using corekit::platform::WindowRect;

namespace {

// Every window that mameWindow builds gets this pid, so a window added later counts as the same
// process's window, which the replacement test relies on.
constexpr int kMamePid = 4242;

// One call of the message presenter, kept so a test can check icon, title and text without a real
// message box.
struct Message
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class MameBarTest : public testing::Test {
protected:
    // The MAME window is made active here, so shown() is true right after open() unless a test
    // changes the active window.
    void SetUp() override
    {
        corekit::platform::setForeignWindows(windows);
        mame = windows->add(mameWindow({100, 80, 640, 480}));
        windows->setActive(mame);
        bar().setMessagePresenter([this](QMessageBox::Icon icon, const QString &title, const QString &text) {
            messages.push_back({icon, title, text});
        });
    }
    // The presenter lambda captures this fixture, so it is cleared before the fixture goes;
    // otherwise the shared controller would keep a dangling capture into the next test.
    void TearDown() override
    {
        bar().close();
        bar().setMessagePresenter({});
        corekit::platform::setForeignWindows(nullptr);
    }

    static FakeForeignWindows::Window mameWindow(WindowRect rect)
    {
        FakeForeignWindows::Window w;
        w.pid = kMamePid;
        w.className = "MAME";
        w.title = "MAME";
        w.rect = rect;
        return w;
    }

    static MameBarController &bar() { return MameBarController::instance(); }
    // False both when no bar exists and when one exists but is hidden.
    static bool shown() { return bar().bar() != nullptr && bar().bar()->isVisible(); }

    std::shared_ptr<FakeForeignWindows> windows = std::make_shared<FakeForeignWindows>();
    WindowId mame = 0;
    std::vector<Message> messages;
};

TEST_F(MameBarTest, MenusCarryTheCommandIds)
{
    MameControlBar controlBar;
    QStringList seen;
    for (QAction *menu : controlBar.menuBar()->actions()) {
        for (QAction *item : menu->menu()->actions())
            seen << menu->text() + "/" + item->text() + "=" + QString::number(item->data().toInt());
    }
    EXPECT_EQ(seen.join(";").toStdString(),
              "文件(F)/退出游戏=1001;工具(T)/按键设置(Tab)=1010;工具(T)/全屏切换=1007;工具(T)/截图=1008;"
              "帮助(H)/操作说明=1009");
}

TEST_F(MameBarTest, SitsOnTheStripAboveTheClientArea)
{
    bar().open(mame);
    ASSERT_TRUE(shown());
    const int height = bar().bar()->barHeight();
    // With the rect {100, 80, 640, 480} and a bar height h, the bar spans x 100 to 740 at y 80 -
    // h, directly above the client area.
    EXPECT_EQ(bar().bar()->geometry(), QRect(100, 80 - height, 640, height));
    EXPECT_EQ(windows->ownerSetFor(static_cast<WindowId>(bar().bar()->winId())), mame);

    // A client area at the top of the screen gets the bar over its top edge.
    windows->update(mame, [](FakeForeignWindows::Window &w) { w.rect = {0, 0, 800, 600}; });
    bar().sync();
    // Here 0 - height would be off screen, so the expected top is 0 and the bar covers the client
    // area's top strip.
    EXPECT_EQ(bar().bar()->geometry(), QRect(0, 0, 800, height));
}

TEST_F(MameBarTest, HidesWhileTheGameIsMinimisedOrBehindAnotherProgram)
{
    FakeForeignWindows::Window other;
    other.pid = 7;
    const WindowId otherWindow = windows->add(other);
    bar().open(mame);
    const struct
    {
        const char *title;
        bool minimised;
        WindowId active; // 1: the bar itself
        bool shown;
    } cases[] = {
        {"MAME in front", false, mame, true},
        {"minimised", true, mame, false},
        {"restored", false, mame, true},
        {"another program in front", false, otherWindow, false},
        {"the bar itself in front", false, 1, true},
        {"nothing in front", false, 0, false},
    };
    for (const auto &c : cases) {
        // Each case sets both the minimised flag and the active window, because the previous case
        // leaves its state behind.
        windows->update(bar().mameWindow(), [&](FakeForeignWindows::Window &w) { w.minimized = c.minimised; });
        // The bar's own winId is the real id for the marker value 1.
        windows->setActive(c.active == 1 ? static_cast<WindowId>(bar().bar()->winId()) : c.active);
        bar().sync();
        EXPECT_EQ(shown(), c.shown) << c.title;
    }
}

// Through the bar's entry points, as the MAME adapter's queued calls reach them.
TEST_F(MameBarTest, FollowsTheProcessMainWindowAndGoesWithIt)
{
    createMameControlBar(mame);
    const WindowId replacement = windows->add(mameWindow({10, 300, 320, 240}));
    syncMameControlBar();
    // Once a second window of the same pid is present, sync switches to it and re-parents and
    // moves the bar to it.
    EXPECT_EQ(bar().mameWindow(), replacement);
    EXPECT_EQ(windows->ownerSetFor(static_cast<WindowId>(bar().bar()->winId())), replacement);
    EXPECT_EQ(bar().bar()->geometry().topLeft(), QPoint(10, 300 - bar().bar()->barHeight()));

    windows->remove(replacement);
    windows->remove(mame);
    syncMameControlBar();
    // With no window of the process left, sync destroys the bar.
    EXPECT_EQ(bar().bar(), nullptr);
    destroyMameControlBar(); // the adapter's later close finds nothing to do
    EXPECT_EQ(bar().bar(), nullptr);
}

TEST_F(MameBarTest, NoBarForAWindowThatIsGone)
{
    windows->remove(mame);
    bar().open(mame);
    EXPECT_EQ(bar().bar(), nullptr);
}

TEST_F(MameBarTest, Commands)
{
    bar().open(mame);
    bar().runCommand(MameControlBar::QuitGame);
    // Quitting asks the game window to close; it does not remove the window from the fake.
    EXPECT_EQ(windows->closeRequests(), std::vector<WindowId>{mame});

    bar().runCommand(MameControlBar::FullScreen);
    EXPECT_TRUE(windows->get(mame)->fullScreen);
    bar().runCommand(MameControlBar::FullScreen);
    EXPECT_FALSE(windows->get(mame)->fullScreen);

    windows->setActive(0);
    bar().runCommand(MameControlBar::SendTab);
    EXPECT_TRUE(windows->keysSent().empty()); // later, after the game is in front
    LM_TRY_EQ(windows->keysSent().size(), std::size_t(1));
    EXPECT_EQ(windows->keysSent().front(), WindowKey::Tab);
    // The game window is activated once before the Tab key reaches it.
    EXPECT_EQ(windows->activations(), std::vector<WindowId>{mame});

    bar().runCommand(MameControlBar::Help);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(messages[0].title, "MAME 操作说明");
    EXPECT_TRUE(messages[0].text.startsWith("游戏画面内按 Tab：打开/关闭 MAME 配置与按键映射菜单\n"));
    // An id that is not a known command yields no message.
    bar().runCommand(4711);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(MameBarTest, ScreenshotsAreSavedOrReported)
{
    bar().open(mame);
    bar().runCommand(MameControlBar::Screenshot);
    bar().runCommand(MameControlBar::Screenshot);
    ASSERT_EQ(messages.size(), 2u);
    QStringList paths;
    for (const Message &m : messages) {
        EXPECT_EQ(m.icon, QMessageBox::Information);
        EXPECT_EQ(m.title, "截图成功");
        ASSERT_TRUE(m.text.startsWith("截图已保存到：\n"));
        // The saved path follows the fixed prefix line of the success text.
        paths << m.text.mid(QString("截图已保存到：\n").size());
    }
    // Two pictures in one second do not overwrite each other.
    EXPECT_NE(paths[0], paths[1]);
    for (const QString &path : paths) {
        EXPECT_TRUE(path.startsWith(MameBarController::screenshotFolder() + "/MAME_"));
        EXPECT_EQ(QImage(path).size(), QSize(640, 480));
    }

    // A zero-width window rect makes the capture fail, which is reported as a critical message
    // rather than a saved file.
    windows->update(mame, [](FakeForeignWindows::Window &w) { w.rect.width = 0; });
    bar().runCommand(MameControlBar::Screenshot);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2].icon, QMessageBox::Critical);
    EXPECT_EQ(messages[2].title, "截图失败");
    EXPECT_EQ(messages[2].text, "无法抓取当前游戏窗口。");
}

TEST(MameScreenshotName, DateTimeAndFreeSuffix)
{
    const QDir folder(QString::fromStdString(lmtest::makeTempDir().string()));
    // The name encodes this time as yyyyMMdd_HHmmss; when that file exists, the next call adds _1.
    const QDateTime time(QDate(2025, 3, 14), QTime(21, 30, 5));
    const QString first = MameBarController::screenshotPath(folder, time);
    EXPECT_EQ(QFileInfo(first).fileName(), "MAME_20250314_213005.png");
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(MameBarController::screenshotPath(folder, time)).fileName(), "MAME_20250314_213005_1.png");
}

} // namespace

TEST_F(MameBarTest, GameEndingWhileAMessageIsOpenLeavesTheMessageWhole)
{
    bar().open(mame);
    // With no presenter, Help opens a real modal box, and the timer below runs inside its event
    // loop.
    bar().setMessagePresenter({});
    // The game closes while the help text is shown: the bar goes, the message stays usable.
    QTimer::singleShot(0, [this] {
        windows->remove(mame);
        bar().sync();
        // The box is closed after the bar has gone, so runCommand returns and the test can go on.
        QTimer::singleShot(100, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
    });
    bar().runCommand(MameControlBar::Help);
    // Deferred deletions are run so that a bar removed with deleteLater is really gone before the
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar().bar(), nullptr);
}
