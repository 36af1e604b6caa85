#include "corekit/platform/knownfolders.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace corekit::platform;

TEST(KnownFolders, FromEnvironment)
{
    const struct {
        const char *home, *dataHome, *documents; // nullptr: unset
        const char *expectedData, *expectedDocuments;
    } cases[] = {
        {"/home/u", "/data/", "/docs", "/data", "/docs"},
        {"/home/u", nullptr, nullptr, "/home/u/.local/share", "/home/u/Documents"},
        {"/home/u/", "relative", "", "/home/u/.local/share", "/home/u/Documents"},
        {nullptr, "/data", nullptr, "/data", ""},
        {nullptr, nullptr, nullptr, "", ""},
    };
    for (const auto &c : cases) {
        const std::pair<const char *, const char *> vars[] = {
            {"HOME", c.home}, {"XDG_DATA_HOME", c.dataHome}, {"XDG_DOCUMENTS_DIR", c.documents}};
        for (const auto &[name, value] : vars)
            value ? setenv(name, value, 1) : unsetenv(name);
        EXPECT_EQ(appDataFolder(), c.expectedData);
        EXPECT_EQ(documentsFolder(), c.expectedDocuments);
    }
}
