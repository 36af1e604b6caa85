// The anonymous user of the installation, registered once against the local portal.
#include "servicetest.h"

#include <gtest/gtest.h>

using lmtest::reply;

namespace {

// A successful registration answer whose ticket is the %T placeholder, filled per test by
// answerWithTicket.
const char *const kAnswer =
    R"({"msg":"ok","prohibited":false,"status":1,"ticket":"%T","uid":"u42","username":"guest"})";

// Replaces the one %T in kAnswer, so an empty ticket yields "ticket":"".
std::string answerWithTicket(const std::string &ticket)
{
    std::string text = kAnswer;
    text.replace(text.find("%T"), 2, ticket);
    return text;
}

class Registration : public ServiceTest {};

// With both uid and ticket saved, registration returns 1 without sending any request and logs the
// existing uid.
TEST_F(Registration, AlreadyRegisteredSendsNothing)
{
    appConfig->update([](AppSettings &s) {
        s.Uid = "u1";
        s.Ticket = "t1";
    });
    EXPECT_EQ(AppUtil2::registerUserIfNeed(std::make_shared<std::string>()), 1);
    EXPECT_EQ(portal.requests().size(), 0u);
    EXPECT_EQ(log.matching("user already registered. uid: u1").size(), 1u);
}

// An empty ticket, an empty uid or both trigger a new registration. The config reread from disk
// shows the new uid and ticket were saved, and each of the three cases logs one success line.
TEST_F(Registration, MissingTicketOrUidRegistersAnew)
{
    const struct {
        const char *uid, *ticket;
    } cases[] = {{"old", ""}, {"", "oldticket"}, {"", ""}};
    for (const auto &c : cases) {
        appConfig->update([&](AppSettings &s) {
            s.Uid = c.uid;
            s.Ticket = c.ticket;
        });
        portal.answer("POST", "/clientapi/", reply(200, answerWithTicket("secret-ticket")));
        EXPECT_EQ(AppUtil2::registerUserIfNeed(std::make_shared<std::string>()), 1);
        const AppConfig saved(configPath);
        EXPECT_EQ(saved.Uid, "u42");
        EXPECT_EQ(saved.Ticket, "secret-ticket");
    }
    // The ticket never reaches the log.
    for (const auto &line : log.lines())
        EXPECT_EQ(line.find("secret-ticket"), std::string::npos) << line;
    EXPECT_EQ(log.matching("user register success. uid: u42").size(), 3u);
}

// A successful answer with an empty ticket still saves the uid, but the result is 0.
TEST_F(Registration, EmptyTicketSavesUidAndGivesZero)
{
    portal.answer("POST", "/clientapi/", reply(200, answerWithTicket("")));
    EXPECT_EQ(AppUtil2::registerUserIfNeed(std::make_shared<std::string>()), 0);
    const AppConfig saved(configPath);
    EXPECT_EQ(saved.Uid, "u42");
    EXPECT_EQ(saved.Ticket, "");
}

// A portal status other than 1 is returned as the result (3), and an HTTP failure returns its
// status (500). Both fill msg, and neither touches the saved uid "keep" or the empty ticket.
TEST_F(Registration, FailedRequestSavesNothing)
{
    appConfig->update([](AppSettings &s) { s.Uid = "keep"; });
    const struct {
        const char *what;
        lmtest::FixtureAnswer answer;
        int result;
    } cases[] = {
        {"server refuses", reply(200, R"({"status":3,"msg":"busy"})"), 3},
        {"HTTP error", reply(500, ""), 500},
    };
    for (const auto &c : cases) {
        portal.answer("POST", "/clientapi/", c.answer);
        auto msg = std::make_shared<std::string>();
        EXPECT_EQ(AppUtil2::registerUserIfNeed(msg), c.result) << c.what;
        EXPECT_FALSE(msg->empty()) << c.what;
    }
    // No server at all: the transport's code (1001 + the library's error number).
    setPortalUrls({"http://127.0.0.1:1", "http://127.0.0.1:1", "http://127.0.0.1:1", "http://127.0.0.1:1", ""});
    const int result = AppUtil2::registerUserIfNeed(std::make_shared<std::string>());
    // Between 1001 and 1020, exclusive, as the code for an unreachable server.
    EXPECT_GT(result, 1001);
    EXPECT_LT(result, 1020);
    const AppConfig saved(configPath);
    EXPECT_EQ(saved.Uid, "keep");
    EXPECT_EQ(saved.Ticket, "");
    // One failure line per failed call: the two table cases and the unreachable server.
    EXPECT_EQ(log.matching("error user register fail").size(), 3u);
}

} // namespace
