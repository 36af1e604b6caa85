// The update check against the local portal's version service: outcomes, toasts, skipped version.
#include "servicetest.h"

#include "portal/records.h"
#include "utils/lmutil.h"

#include <gtest/gtest.h>

using lmtest::reply;

namespace {

// A version service answer with a null pubdate; only the version text changes from case to case.
std::string versionAnswer(const std::string &version)
{
    return R"({"description":"notes","downloadurl":"https://dl/setup.exe","pubdate":null,"version":")" + version +
           R"("})";
}

// The update offer is replaced by a recorder that keeps each offered version and answers with
// offerTaken.
class UpdateCheck : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        LmUtil::setUpdateOffer([this](const dadezo::UpdateInfo &info, bool, QObject *) {
            offered.push_back(info.version);
            return offerTaken;
        });
    }
    void TearDown() override
    {
        // The recorder captures this fixture, so it is removed before the fixture is torn down.
        LmUtil::setUpdateOffer({});
        ServiceTest::TearDown();
    }
    void answer(const std::string &version)
    {
        portal.answer("POST", "/pc_version.php", reply(200, versionAnswer(version)));
    }

    std::vector<std::string> offered;
    bool offerTaken = true;
};

// A toastType of -1 marks a newer version, which is offered instead of being toasted; an empty
// logLine skips the log check.
struct OutcomeCase {
    const char *what;
    lmtest::FixtureAnswer answer;
    int toastType;     // with force, -1: none (the offer)
    const char *toast; // with force
    const char *logLine;
};

TEST_F(UpdateCheck, OutcomesWithAndWithoutForce)
{
    // The installed version is 1.1.3; versions compare part by part as numbers (1.1.10 beats
    // 1.1.3), "2.x.0" wins on its first part before the bad part is reached, a two-part or
    // non-numeric version is refused with toast type 3, and an up-to-date version gives type 0.
    const OutcomeCase cases[] = {
        {"same version", reply(200, versionAnswer("1.1.3")), 0, "已是最新版本", "info no update. local 1.1.3, inet 1.1.3"},
        {"older", reply(200, versionAnswer("1.0.9")), 0, "已是最新版本", "info no update. local 1.1.3, inet 1.0.9"},
        {"two parts", reply(200, versionAnswer("1.1")), 3, "版本号格式错误",
         "warning invalid version. local=1.1.3 inet=1.1"},
        {"not a number", reply(200, versionAnswer("1.1.x")), 3, "版本号格式错误",
         "warning invalid version. local=1.1.3 inet=1.1.x"},
        {"server message", reply(200, R"({"status":0,"msg":"维护中"})"), 3, "维护中",
         "warning check update failed. 维护中"},
        {"no answer", reply(200, ""), 3, "JSON解析错误", "warning check update failed. JSON解析错误"},
        {"newer", reply(200, versionAnswer("1.1.10")), -1, "", ""},
        {"newer by the first part", reply(200, versionAnswer("2.x.0")), -1, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The outcome and the offer are the same with and without force; only a forced check
        // toasts.
        for (const bool force : {false, true}) {
            toasts.clear();
            offered.clear();
            portal.answer("POST", "/pc_version.php", c.answer);
            const bool newer = c.toastType < 0;
            EXPECT_EQ(LmUtil::needUpdate(force, nullptr), newer);
            EXPECT_EQ(offered.size(), newer ? 1u : 0u);
            if (force && !newer) {
                ASSERT_EQ(toasts.size(), 1u);
                EXPECT_EQ(toasts[0].first, c.toastType);
                EXPECT_EQ(toasts[0].second.toStdString(), c.toast);
            } else {
                EXPECT_TRUE(toasts.empty());
            }
            // Log lines are checked on both passes; the newer cases have no line to check.
            if (*c.logLine) {
                EXPECT_FALSE(log.matching(c.logLine).empty());
            }
        }
    }
}

// The skipped 1.1.4 silences only the check without force, which logs that it skipped it; a forced
// check still offers it, and a different newer version 1.1.5 is offered again.
TEST_F(UpdateCheck, SkippedVersionSilencesOnlyTheCheckAfterStart)
{
    appConfig->update([](AppSettings &s) { s.SkipVersion = "1.1.4"; });
    answer("1.1.4");
    EXPECT_FALSE(LmUtil::needUpdate(false, nullptr));
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(log.matching("info skip check update. version 1.1.4").size(), 1u);
    EXPECT_TRUE(LmUtil::needUpdate(true, nullptr));
    EXPECT_EQ(offered, std::vector<std::string>{"1.1.4"});
    // Another newer version is offered although one was skipped.
    answer("1.1.5");
    EXPECT_TRUE(LmUtil::needUpdate(false, nullptr));
}

// A second AppConfig on the same file writes the skipped version, and needUpdate still sees it, so
// the settings are read from the file again.
TEST_F(UpdateCheck, SettingsReadAgainAndOfferResult)
{
    // The skipped version written to the file by another part of the program counts.
    AppConfig other(configPath);
    other.update([](AppSettings &s) { s.SkipVersion = "1.2.0"; });
    answer("1.2.0");
    EXPECT_FALSE(LmUtil::needUpdate(false, nullptr));
    EXPECT_TRUE(offered.empty());
    // An offer the user declined is false; without an offer a newer version is only logged.
    offerTaken = false;
    EXPECT_FALSE(LmUtil::needUpdate(true, nullptr));
    // With no offer set, a newer version gives false and is only logged, with no toast.
    LmUtil::setUpdateOffer({});
    EXPECT_FALSE(LmUtil::needUpdate(true, nullptr));
    EXPECT_EQ(log.matching("info update available. version 1.2.0").size(), 1u);
    EXPECT_TRUE(toasts.empty());
}

} // namespace
