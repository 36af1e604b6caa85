#include "corekit/platform/qt/framelesshelper.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

using Area = FramelessHelper::Area;

// A 300 x 200 window with a 3-pixel border and a 40-pixel title band holding an excluded button
// (with a child label) and a label that is not excluded.
struct Window {
    QWidget w;
    QPushButton *button = new QPushButton(&w);
    QLabel *buttonChild = new QLabel(button);
    QLabel *free = new QLabel(&w);
    FramelessHelper *helper = new FramelessHelper(&w);

    Window()
    {
        w.setWindowFlag(Qt::FramelessWindowHint);
        w.setMinimumSize(100, 80);
        w.setGeometry(100, 100, 300, 200);
        button->setGeometry(200, 5, 60, 30);
        buttonChild->setGeometry(10, 5, 20, 20);
        free->setGeometry(20, 5, 80, 30);
        helper->setResizeMargins(QMargins(3, 3, 3, 3));
        helper->setTitleBarHeight(40);
        helper->addExcludeItem(button);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    QWindow *handle() { return w.windowHandle(); }

    // A press at from, one move to to and the release where the pointer then is on the screen
    // (the window may have moved under it).
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(handle(), Qt::LeftButton, {}, from);
        const QPoint global = handle()->mapToGlobal(to);
        QTest::mouseMove(handle(), to);
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, handle()->mapFromGlobal(global));
    }
};

TEST(FramelessHelper, HitTestSplitsBorderTitleBandAndClientArea)
{
    Window win;
    const struct {
        QPoint pos;
        Area area;
    } cases[] = {
        {{0, 0}, Area::TopLeft},       {{299, 0}, Area::TopRight},     {{0, 199}, Area::BottomLeft},
        {{299, 199}, Area::BottomRight}, {{2, 100}, Area::Left},        {{3, 100}, Area::Client},
        {{297, 100}, Area::Right},     {{296, 100}, Area::Client},     {{150, 2}, Area::Top},
        {{150, 197}, Area::Bottom},    {{150, 20}, Area::Caption},     {{150, 39}, Area::Caption},
        {{150, 40}, Area::Client},     {{30, 20}, Area::Caption} /* free label */,
        {{205, 20}, Area::Client} /* excluded button */, {{215, 15}, Area::Client} /* its child */,
    };
    for (const auto &c : cases)
        EXPECT_EQ(win.helper->hitTest(c.pos), c.area) << c.pos.x() << "," << c.pos.y();

    // Maximised or of fixed size: no border, the band moves.
    win.w.showMaximized();
    EXPECT_EQ(win.helper->hitTest({0, 0}), Area::Caption);
    win.w.showNormal();
    win.w.setFixedSize(300, 200);
    EXPECT_EQ(win.helper->hitTest({0, 100}), Area::Client);
    EXPECT_EQ(win.helper->hitTest({150, 1}), Area::Caption);

    // A destroyed excluded widget leaves the list.
    delete win.button;
    EXPECT_TRUE(win.helper->excludeItems().isEmpty());
}

TEST(FramelessHelper, MovesAndResizesItselfWhereTheWindowSystemCannot)
{
    // The offscreen platform has no system move or resize, so the helper's own path runs.
    Window win;
    const QPoint start = win.w.pos();
    win.drag({150, 20}, {180, 35});
    EXPECT_EQ(win.w.pos(), start + QPoint(30, 15));

    // Bottom-right corner: grows by the drag.
    win.drag({299, 199}, {319, 209});
    EXPECT_EQ(win.w.size(), QSize(320, 210));

    // Left edge dragged past the right one: stops at the minimum width, right edge in place.
    const int right = win.w.geometry().right();
    win.drag({1, 100}, {900, 100});
    EXPECT_EQ(win.w.width(), 100);
    EXPECT_EQ(win.w.geometry().right(), right);
}

TEST(FramelessHelper, ExcludedWidgetsAndTheClientAreaKeepTheirPresses)
{
    Window win;
    QSignalSpy clicked(win.button, &QPushButton::clicked);
    const QPoint start = win.w.pos();
    QTest::mouseClick(win.handle(), Qt::LeftButton, {}, {230, 20});
    EXPECT_EQ(clicked.size(), 1);
    win.drag({150, 120}, {170, 140});
    EXPECT_EQ(win.w.pos(), start);
}

TEST(FramelessHelper, EdgeCursorWhileHoveringTheBorder)
{
    Window win;
    win.free->setCursor(Qt::PointingHandCursor);
    const struct {
        QPoint pos;
        Qt::CursorShape shape;
    } moves[] = {{{1, 100}, Qt::SizeHorCursor},   {{150, 198}, Qt::SizeVerCursor},
                 {{1, 1}, Qt::SizeFDiagCursor},  {{299, 0}, Qt::SizeBDiagCursor},
                 {{150, 120}, Qt::ArrowCursor},  {{150, 1}, Qt::SizeVerCursor},
                 {{30, 20}, Qt::PointingHandCursor}};
    for (const auto &m : moves) {
        QTest::mouseMove(win.handle(), m.pos);
        EXPECT_EQ(win.handle()->cursor().shape(), m.shape) << m.pos.x() << "," << m.pos.y();
    }
}

TEST(FramelessHelper, TitleBandFollowsTheTitleBarWidget)
{
    Window win;
    QWidget bar(&win.w);
    bar.setGeometry(0, 0, 300, 30);
    bar.show();
    QSignalSpy changed(win.helper, &FramelessHelper::titleBarHeightChanged);
    win.helper->followTitleBar(&bar);
    EXPECT_EQ(win.helper->titleBarHeight(), 30);
    bar.resize(300, 48);
    EXPECT_EQ(win.helper->titleBarHeight(), 48);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 48);
}

} // namespace
