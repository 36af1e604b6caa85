/*
 * Checks that the known-folder helpers derive their paths from HOME and the XDG variables,
 * ignoring relative or empty values, trimming trailing slashes and falling back to HOME. The
 * Windows folder test also covers LM_WINDOWS_DIR and WINEPREFIX.
 */
#include "corekit/platform/knownfolders.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace corekit::platform;

TEST(KnownFolders, FromEnvironment)
{
    const struct {
        const char *home, *dataHome, *documents, *cacheHome; // nullptr: unset
        const char *expectedData, *expectedDocuments, *expectedCache;
    } cases[] = {
        {"/home/u", "/data/", "/docs", "/cache//", "/data", "/docs", "/cache"},
        {"/home/u", nullptr, nullptr, nullptr, "/home/u/.local/share", "/home/u/Documents", "/home/u/.cache"},
        {"/home/u/", "relative", "", "rel", "/home/u/.local/share", "/home/u/Documents", "/home/u/.cache"},
        {nullptr, "/data", nullptr, nullptr, "/data", "", ""},
        {nullptr, nullptr, nullptr, nullptr, "", "", ""},
    };
    // Every variable is set or unset in each case, so no value leaks from one case into the next.
    for (const auto &c : cases) {
        const std::pair<const char *, const char *> vars[] = {
            {"HOME", c.home},
            {"XDG_DATA_HOME", c.dataHome},
            {"XDG_DOCUMENTS_DIR", c.documents},
            {"XDG_CACHE_HOME", c.cacheHome}};
        for (const auto &[name, value] : vars)
            value ? setenv(name, value, 1) : unsetenv(name);
        // "/cache//" becomes "/cache". Relative or empty values fall back to folders under HOME.
        // Without HOME, only an absolute XDG_DATA_HOME still gives a folder.
        EXPECT_EQ(appDataFolder(), c.expectedData);
        EXPECT_EQ(documentsFolder(), c.expectedDocuments);
        EXPECT_EQ(cacheFolder(), c.expectedCache);
    }
}

TEST(KnownFolders, WindowsFolderIsOneSetting)
{
    const struct {
        const char *windowsDir, *winePrefix, *home; // nullptr: unset
        const char *expected;
    } cases[] = {
        {"/prefix/drive_c/windows/", "/wine", "/home/u", "/prefix/drive_c/windows"},
        {nullptr, "/wine/", "/home/u", "/wine/drive_c/windows"},
        // The program's own prefix below the data folder.
        {"relative", "relative", "/home/u", "/home/u/.local/share/Lumora/wine/drive_c/windows"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto &c : cases) {
        const std::pair<const char *, const char *> vars[] = {
            {"LM_WINDOWS_DIR", c.windowsDir}, {"WINEPREFIX", c.winePrefix}, {"HOME", c.home}, {"XDG_DATA_HOME", nullptr}};
        // XDG_DATA_HOME is always unset, so the fallback case lands under HOME/.local/share.
        for (const auto &[name, value] : vars)
            value ? setenv(name, value, 1) : unsetenv(name);
        // An absolute LM_WINDOWS_DIR comes first. Otherwise an absolute WINEPREFIX gets
        // drive_c/windows appended. With HOME unset as well, the result is empty.
        EXPECT_EQ(windowsFolder(), c.expected);
    }
}
