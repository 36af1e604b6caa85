// The start-up task against a local portal: the component list it publishes for the whole run.
#include "app/startuptask.h"
#include "download/moduleutil.h"
#include "logcapture.h"
#include "portal/lmhttp.h"
#include "portaltest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <thread>

namespace {

std::string modulesAnswer(const std::vector<std::pair<int, std::string>> &modules)
{
    std::string data;
    for (const auto &[id, name] : modules)
        data += std::string(data.empty() ? "" : ",") + R"({"desc":"","id":)" + std::to_string(id) + R"(,"name":")" +
                name + R"(","url":"http://m/)" + std::to_string(id) + R"(.exe"})";
    return R"({"code":1,"data":[)" + data + "]}";
}

std::vector<std::pair<int64_t, std::string>> published()
{
    std::vector<std::pair<int64_t, std::string>> list;
    for (const auto &m : moduleList)
        list.emplace_back(m.id, m.name);
    return list;
}

class StartupTaskTest : public PortalTest {
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        settings->update([](AppSettings &s) { // registered before: no registration request
            s.Uid = "1001";
            s.Ticket = "ticket";
        });
        portal.answer("GET", "/index/index/emulators/", lmtest::reply(200, R"({"code":1,"data":{}})"));
        moduleList.clear();
    }
    void TearDown() override
    {
        moduleList.clear();
        PortalTest::TearDown();
    }

    // Runs the task on a worker, as the loading page does, and then hands its answer to the GUI
    // thread by a queued call: what that call sees is what the loading page sees with its answer.
    std::pair<int, QString> run(std::vector<std::pair<int64_t, std::string>> *seenWithTheAnswer,
                                const StartupStep &filterStep = {})
    {
        std::pair<int, QString> result;
        std::atomic_bool answered{false};
        std::thread worker([&] {
            result = startupTask(filterStep);
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    *seenWithTheAnswer = published();
                    answered = true;
                },
                Qt::QueuedConnection);
        });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        worker.join();
        return result;
    }
};

} // namespace

// The portal's list arrives in its own order; the program keeps it ordered by the names' UTF-8
// bytes (upper case before lower case, "É" and Chinese after ASCII), published on the GUI thread
// before the answer, and only by the first run that gets it.
TEST_F(StartupTaskTest, TheComponentListIsPublishedOnceSortedByName)
{
    portal.answer("GET", "/index/index/modules/",
                  lmtest::reply(200, modulesAnswer({{4, "vcredist"}, {7, "运行库"}, {2, "OpenAL"}, {9, "Émulation"},
                                                    {5, "directx"}, {3, "DirectX9"}})));
    const std::vector<std::pair<int64_t, std::string>> sorted = {
        {3, "DirectX9"}, {2, "OpenAL"}, {5, "directx"}, {4, "vcredist"}, {9, "Émulation"}, {7, "运行库"}};
    std::vector<std::pair<int64_t, std::string>> seen;
    EXPECT_EQ(run(&seen), std::make_pair(200, QString("成功")));
    EXPECT_EQ(seen, sorted);

    // A second run gets another list from the portal (past the response cache): the first list
    // stays, each component once.
    ResponseCache::setFolderForTesting(lmtest::makeTempDir("cache2"));
    portal.answer("GET", "/index/index/modules/", lmtest::reply(200, modulesAnswer({{1, "AAA"}, {3, "DirectX9"}})));
    EXPECT_EQ(run(&seen).first, 200);
    EXPECT_EQ(portal.hits("GET", "/index/index/modules/"), 1);
    EXPECT_EQ(seen, sorted);
}

// A run that fails publishes nothing; the run that then succeeds publishes its list.
TEST_F(StartupTaskTest, AFailedRunPublishesNoComponents)
{
    portal.script("GET", "/index/index/modules/",
                  {lmtest::reply(500, "{}"), lmtest::reply(200, modulesAnswer({{2, "b"}, {1, "a"}}))});
    std::vector<std::pair<int64_t, std::string>> seen;
    EXPECT_EQ(run(&seen).first, 500);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(run(&seen).first, 200);
    EXPECT_EQ(seen, (std::vector<std::pair<int64_t, std::string>>{{1, "a"}, {2, "b"}}));
}

// The filter lists serve only the classify page: an answer the program cannot read (lists that
// are null) is logged and start-up goes on; what the program needs still holds the loading page.
TEST_F(StartupTaskTest, AnUnreadableFilterAnswerDoesNotHoldTheStart)
{
    portal.answer("POST", "/clientapi/",
                  lmtest::reply(200, R"({"categorygroup":null,"emulatorgroup":null,"gamelist":null,)"
                                     R"("languagegroup":null,"msg":"","status":1,"count":"0"})"));
    portal.answer("GET", "/index/index/modules/", lmtest::reply(200, modulesAnswer({{1, "a"}})));
    int filterResult = 0;
    const StartupStep filters = [&](const std::shared_ptr<std::string> &msg) {
        dadezo::GameList answer;
        return filterResult = LMHttp::classifyItemData(answer, msg);
    };
    LogCapture log;
    std::vector<std::pair<int64_t, std::string>> seen;
    EXPECT_EQ(run(&seen, filters), std::make_pair(200, QString("成功")));
    EXPECT_NE(filterResult, 1);
    EXPECT_EQ(log.matching("start-up goes on without the filter lists").size(), 1u);
    EXPECT_EQ(seen, (std::vector<std::pair<int64_t, std::string>>{{1, "a"}}));

    // The component list is needed: its failure still holds the loading page.
    ResponseCache::setFolderForTesting(lmtest::makeTempDir("cache2"));
    moduleList.clear();
    portal.answer("GET", "/index/index/modules/", lmtest::reply(200, R"({"code":1,"data":"broken"})"));
    EXPECT_NE(run(&seen, filters).first, 200);
}
