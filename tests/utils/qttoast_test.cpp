#include "eventwait.h"
#include "ui/widgets/mainwindowref.h"
#include "ui/widgets/qttoast.h"
#include "utils/apputil2.h"
#include "utils/handler.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <algorithm>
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

// A text wider than the window it shows over is broken into lines within it (at blanks, inside a
// word too long for a line); one that fits keeps its one line. Without a parent, the screen is
// the window.
TEST(QtToast, AWideTextWrapsWithinItsWindow)
{
    const QString sentence = QStringLiteral("The home folder, the data folder, the folders inside it and the folders above "
                                            "them cannot be used. Please choose another folder");
    const QString word = QStringLiteral("CrystalTaleOfTheLongRoadHome").repeated(6);
    const QString screenWide = QStringLiteral("The folder cannot be used, please choose another one. ").repeated(40);
    QWidget parent;
    parent.resize(500, 400);
    parent.show();
    QFont f = parent.font();
    f.setPixelSize(16);
    const QFontMetrics fm(f);
    const struct {
        const char *name;
        QWidget *over;
        QString text;
        bool oneLine;
    } cases[] = {
        {"short", &parent, QStringLiteral("不能使用该文件夹"), true},
        {"sentence", &parent, sentence, false},
        {"long word", &parent, word, false},
        {"no parent", nullptr, screenWide, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QtToast> toast = new QtToast(c.text, QtToast::Error, 1, c.over);
        toast->popup();
        const QRect area = c.over ? c.over->rect() : QGuiApplication::primaryScreen()->availableGeometry();
        const QStringList lines = toast->shownText().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size() == 1, c.oneLine) << toast->shownText().toStdString();
        int widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        EXPECT_GE(toast->width(), widest + 72); // each line has the room one line has
        EXPECT_LE(toast->width(), widest + 73);
        EXPECT_GE(toast->height(), int(lines.size()) * fm.height() + 32);
        EXPECT_GE(toast->x(), area.left() + QtToast::kEdge);
        EXPECT_LE(toast->x() + toast->width(), area.right() + 1 - QtToast::kEdge);
        EXPECT_LE(toast->height(), area.height());
        // Nothing of the text is lost while the window holds it.
        QString shown = toast->shownText();
        QString text = c.text;
        shown.remove(QRegularExpression(QStringLiteral("\\s")));
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_EQ(shown, text);
        delete toast;
    }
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
