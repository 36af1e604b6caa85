// The platform pieces of the process frame: protected values and the single-instance guard.
#include "corekit/platform/configfolder.h"
#include "corekit/platform/dataprotect.h"
#include "corekit/platform/instanceguard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace corekit::platform;

namespace {

// Checks the DataProtect round trip: the sealed value carries the "dp1:" prefix, hides the
// plaintext and opens back to the same text.
TEST(DataProtect, RoundTripsAndRejectsDamage)
{
    const auto sealed = protectData("ticket-123");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->rfind("dp1:", 0), 0u);
    EXPECT_EQ(sealed->find("ticket-123"), std::string::npos);
    EXPECT_NE(*sealed, *protectData("ticket-123")); // a fresh nonce each time
    EXPECT_EQ(unprotectData(*sealed), "ticket-123");

    struct stat st{};
    ASSERT_EQ(stat(protectionKeyPath().c_str(), &st), 0);
    // The key file must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::string flipped = *sealed;
    // Changes the last character whichever it was: a '0' becomes '1' and anything else becomes
    // '0'.
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    const struct {
        std::string stored;
        std::optional<std::string> plain;
    } cases[] = {
        {"", std::string()},
        {"plain-from-earlier", std::string("plain-from-earlier")},
        {flipped, std::nullopt},
        {"dp1:", std::nullopt},
        {"dp1:zz", std::nullopt},
        {sealed->substr(0, sealed->size() - 1), std::nullopt},
    };
    // Text without the prefix is returned as stored. Anything that has the prefix but is damaged,
    // empty after it, not decodable or cut short gives nullopt.
    for (const auto &c : cases)
        EXPECT_EQ(unprotectData(c.stored), c.plain) << c.stored;
    // An empty input gives an empty string, not a sealed value.
    EXPECT_EQ(protectData(""), std::string());
}

TEST(InstanceGuard, SecondGuardSeesOwnerAndReachesIt)
{
    InstanceGuard first("Lumora");
    ASSERT_EQ(first.acquire(), InstanceGuard::State::Owner);
    ASSERT_GE(first.listenFd(), 0);
    // With no client connected, acceptRequest returns nothing and does not block.
    EXPECT_FALSE(first.acceptRequest()); // nothing pending

    InstanceGuard second("Lumora");
    EXPECT_EQ(second.acquire(), InstanceGuard::State::Running);
    EXPECT_TRUE(second.send(2024));
    EXPECT_EQ(first.acceptRequest(), 2024u);

    // Releasing removes the socket file, so the next acquire by another guard becomes the owner.
    first.release();
    EXPECT_FALSE(fs::exists(first.socketPath()));
    EXPECT_FALSE(second.send(2024));
    EXPECT_EQ(second.acquire(), InstanceGuard::State::Owner);
}

TEST(InstanceGuard, UnusableFolderGoesOnUnguarded)
{
    // A plain file is put where the configuration folder should be.
    const fs::path file = fs::path(std::getenv("HOME")) / "plain";
    std::ofstream(file) << "x";
    setenv("XDG_CONFIG_HOME", file.c_str(), 1);
    InstanceGuard guard("Lumora");
    // The guard falls back to running without protection instead of failing, and protectData fails
    // too.
    EXPECT_EQ(guard.acquire(), InstanceGuard::State::Unguarded);
    EXPECT_FALSE(protectData("x"));
}

} // namespace
