// The blocking road: the calling GUI thread keeps handling events while it waits, a quit during
// the wait returns 0 without a late write, and pool jobs that block never starve the pool.
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <atomic>

#include "portal/blockingcall.h"
#include "portal/lmhttp.h"
#include "portaltest.h"

namespace {

const char *const kDownloadAnswer =
    R"({"filelist2":["http://h/a.zip"],"fileurl2":"http://h/a.zip","msg":"ok",
        "source_data":{"address":"a","share_name":"s"},"status":1,"volume":"1"})";

lmtest::FixtureAnswer slow(int ms)
{
    auto a = lmtest::reply(200, kDownloadAnswer);
    a.delayMs = ms;
    return a;
}

TEST_F(PortalTest, GuiThreadKeepsRunningTimersWhileItWaits)
{
    portal.answer("POST", "/clientapi/", slow(300));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    dadezo::DownloadUrl url;
    EXPECT_EQ(LMHttp::getDownloadUrl(7, url), 1);
    EXPECT_EQ(url.fileurl2, "http://h/a.zip");
    EXPECT_GE(ticks, 2);

    // The same request again comes from the cache on the same road.
    dadezo::DownloadUrl cached;
    EXPECT_EQ(LMHttp::getDownloadUrl(7, cached), 1);
    EXPECT_EQ(cached.fileurl2, "http://h/a.zip");
    EXPECT_EQ(portal.hits("POST", "/clientapi/"), 1);
    // The address refresh skips the cache read.
    EXPECT_EQ(LMHttp::getDownloadUrl(7, cached, nullptr, CacheRead::Skip), 1);
    EXPECT_EQ(portal.hits("POST", "/clientapi/"), 2);
}

TEST_F(PortalTest, NestedBlockingCallReturnsBeforeTheOuterOne)
{
    portal.answer("POST", "/clientapi/", slow(200));
    std::vector<std::string> order;
    QTimer::singleShot(20, [&] {
        dadezo::UpdateInfo info;
        auto msg = std::make_shared<std::string>();
        LMHttp::checkUpdate(info, msg); // the answer does not fit the record: 900
        order.push_back("inner");
    });
    dadezo::DownloadUrl url;
    EXPECT_EQ(LMHttp::getDownloadUrl(8, url), 1);
    order.push_back("outer");
    EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer"}));
}

TEST_F(PortalTest, QuitDuringTheWaitReturnsZeroAndTheLateAnswerIsDropped)
{
    // A quit outside the application's loop stays pending and would end every later wait of this
    // process at once; one pass of the application's loop takes it back.
    struct ClearQuit {
        ~ClearQuit()
        {
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
    } clearQuit;
    portal.answer("POST", "/clientapi/", slow(400));
    dadezo::DownloadUrl url;
    url.msg = "untouched";
    auto msg = std::make_shared<std::string>("before");
    QTimer::singleShot(30, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(LMHttp::getDownloadUrl(9, url, msg), 0);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(url.msg, "untouched");
    EXPECT_EQ(*msg, "before");
}

TEST_F(PortalTest, SixteenBlockingCallsFromPoolJobsAllComplete)
{
    portal.answer("POST", "/clientapi/", slow(50));
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    lmportal::blocking::setPoolForTesting(&pool);
    std::atomic<int> done{0};
    for (int i = 0; i < 16; ++i) {
        pool.start([&done, i] {
            dadezo::DownloadUrl url;
            if (LMHttp::getDownloadUrl(100 + i, url) == 1 && url.status == 1)
                ++done;
        });
    }
    EXPECT_TRUE(pool.waitForDone(60000));
    lmportal::blocking::setPoolForTesting(nullptr);
    EXPECT_EQ(done.load(), 16);
}

} // namespace
