#include "eventwait.h"
#include "ui/widgets/mainwindowref.h"
#include "ui/widgets/qttoast.h"
#include "utils/apputil2.h"
#include "utils/handler.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QTest>

#include <thread>

namespace {

QList<QtToast *> toastsOf(QWidget &w) { return w.findChildren<QtToast *>(); }

TEST(QtToast, EachTypeShowsOverItsParentAndIsGoneAfterItsTime)
{
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    using Show = void (*)(QWidget *, const QString &, int);
    const Show shows[] = {QtToast::showInfo, QtToast::showSuccess, QtToast::showWarning, QtToast::showError};
    for (Show show : shows)
        show(&parent, "hello", 2);
    const auto toasts = toastsOf(parent);
    ASSERT_EQ(toasts.size(), 4);
    QFont f = parent.font();
    f.setPixelSize(16);
    const QFontMetrics fm(f);
    for (QtToast *t : toasts) {
        EXPECT_TRUE(t->isVisible());
        EXPECT_EQ(t->size(), QSize(fm.horizontalAdvance("hello") + 72, fm.height() + 32));
    }
    LM_TRY_EQ(toastsOf(parent).size(), 4); // still there after sliding in
    QTest::qWait(500);
    ASSERT_EQ(toastsOf(parent).size(), 4);
    EXPECT_EQ(toastsOf(parent).front()->pos().y(), 8);
    EXPECT_EQ(toastsOf(parent).front()->pos().x(), (600 - toastsOf(parent).front()->width()) / 2);
    LM_TRY_EQ(toastsOf(parent).size(), 0);
}

TEST(QtToast, PresenterFallsBackToMainWindowThenToNoParent)
{
    Handler handler;
    handlerInstance = &handler;
    registerToastPresenter();

    // No main window yet: the toast is a window of its own.
    AppUtil2::warning("no parent");
    const auto topLevel = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += dynamic_cast<QtToast *>(w) != nullptr && w->isVisible();
        return n;
    };
    EXPECT_EQ(topLevel(), 1);

    auto *window = new QWidget;
    window->resize(400, 300);
    mainWindowInstance = window;
    AppUtil2::info("over main window");
    EXPECT_EQ(toastsOf(*window).size(), 1);
    // Posted from a worker over a widget that is destroyed before the toast can show.
    auto *gone = new QWidget;
    std::thread([gone] { AppUtil2::error("widget gone", gone); }).join();
    delete gone;
    LM_TRY_EQ(toastsOf(*window).size(), 2);

    delete window; // the pointer clears itself, and the running toasts go with their parent
    EXPECT_TRUE(mainWindowInstance.isNull());
    LM_TRY_EQ(topLevel(), 0);
    handlerInstance = nullptr;
}

} // namespace
