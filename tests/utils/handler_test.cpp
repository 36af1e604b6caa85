/*
 * Checks how Handler carries work and toasts onto the GUI thread. A call from the GUI thread runs
 * at once. Calls from a worker are queued and run later in the order they were made. Work sent
 * before a Handler exists is dropped with a warning, and so is an empty function. The fixture
 * reroutes spdlog's default logger into a string so each test can read the warnings, and it
 * restores the logger afterwards.
 */
#include "eventwait.h"
#include "utils/apputil2.h"
#include "utils/handler.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <sstream>
#include <thread>

namespace {

// Captures the log and provides the one Handler of the process.
class HandlerTest : public ::testing::Test
{
protected:
    // Each record becomes "<level letter>|<message>", so a warning reads "W|w {}" and an error
    // "E|e {0} {}".
    void SetUp() override
    {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_);
        sink->set_pattern("%L|%v");
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
    }
    void TearDown() override
    {
        // Clears the process-wide Handler so that the next test starts with none, as
        // DropsWorkBeforeHandlerExistsAndEmptyFunctions needs.
        handlerInstance = nullptr;
        AppUtil2::setToastPresenter(nullptr);
        spdlog::set_default_logger(previousLogger_); // the sink writes into this fixture
    }
    void makeHandler() { handlerInstance = new Handler(&owner_); }

    std::ostringstream log_;
    QObject owner_;
    // This is captured when the fixture is built, before SetUp replaces the default logger, so
    // TearDown can put the original back.
    std::shared_ptr<spdlog::logger> previousLogger_ = spdlog::default_logger();
};

// Records one presenter call, including whether it arrived on the GUI thread.
struct Shown
{
    int type;
    QObject *target;
    QString text;
    bool onGuiThread;
};

// The early lambda never runs, not even once a Handler exists and events are processed, so dropped
// work is not held back for later.
TEST_F(HandlerTest, DropsWorkBeforeHandlerExistsAndEmptyFunctions)
{
    bool ran = false;
    Handler::runInMain([&] { ran = true; });
    AppUtil2::info("early");
    EXPECT_NE(log_.str().find("W|not initialized.\n"), std::string::npos);

    makeHandler();
    Handler::runInMain(Handler::Function());
    QCoreApplication::processEvents();
    EXPECT_NE(log_.str().find("W|empty function dropped."), std::string::npos);
    EXPECT_FALSE(ran);
}

TEST_F(HandlerTest, RunsAtOnceOnGuiThreadAndInOrderFromWorkers)
{
    makeHandler();
    std::vector<int> order;
    Handler::runInMain([&] { order.push_back(-1); });
    EXPECT_EQ(order, std::vector<int>{-1}); // before the call returned

    std::vector<bool> onGui;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            Handler::runInMain([&, i] {
                order.push_back(i);
                onGui.push_back(QThread::currentThread() == qApp->thread());
            });
    });
    worker.join();
    // Right after join only the GUI-thread call has run, which shows the worker's 50 functions
    // were queued rather than run on the worker.
    EXPECT_EQ(order.size(), 1u);
    LM_TRY_EQ(order.size(), 51u);
    // order[i + 1] == i for every i confirms first-in, first-out delivery.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i + 1], i);
    EXPECT_EQ(std::count(onGui.begin(), onGui.end(), false), 0);
}

TEST_F(HandlerTest, ToastsFromWorkersReachPresenterInOrderAndAreLoggedAsWritten)
{
    makeHandler();
    std::vector<Shown> shown;
    AppUtil2::setToastPresenter([&](int type, QObject *target, const QString &text, int) {
        shown.push_back({type, target, text, QThread::currentThread() == qApp->thread()});
    });
    auto *gone = new QObject;
    QObject kept;
    std::thread worker([&] {
        AppUtil2::info("i", &kept);
        AppUtil2::success("s");
        AppUtil2::warning("w {}");
        AppUtil2::error("e {0} {}", gone);
    });
    worker.join();
    delete gone; // destroyed before its toast shows
    LM_TRY_EQ(shown.size(), 4u);
    const struct {
        int type;
        QObject *target;
        const char *text;
    } want[] = {{0, &kept, "i"}, {1, nullptr, "s"}, {2, nullptr, "w {}"}, {3, nullptr, "e {0} {}"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shown[i].type, want[i].type);
        EXPECT_EQ(shown[i].target, want[i].target);
        EXPECT_EQ(shown[i].text, want[i].text);
        EXPECT_TRUE(shown[i].onGuiThread);
    }
    // Only the warning and the error reach the log, word for word, and info and success write
    // nothing.
    EXPECT_EQ(log_.str(), "W|w {}\nE|e {0} {}\n");
}

TEST(AppUtil2Pixmap, RoundedCopyIsDoubleSizeWithClearCorners)
{
    EXPECT_TRUE(AppUtil2::roundedPixmap(QPixmap(), QSize(40, 40), 8).isNull());
    QPixmap src(100, 50);
    src.fill(Qt::red);
    const QImage out = AppUtil2::roundedPixmap(src, QSize(40, 40), 8).toImage();
    // A 40x40 request comes back at 80x80.
    EXPECT_EQ(out.size(), QSize(80, 80));
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(out.pixel(79, 79)), 0);
    EXPECT_EQ(out.pixelColor(40, 40), QColor(Qt::red));
    // The 100x50 source fills the whole square rather than being letterboxed, so a pixel near the
    // top edge is still red.
    EXPECT_EQ(out.pixelColor(40, 2), QColor(Qt::red)); // stretched to the whole square
}

} // namespace
