/*
 * Checks where the autostart desktop entry goes and how the program path is quoted for its Exec
 * line. It also checks that an entry is written, replaced and removed under a temporary
 * XDG_CONFIG_HOME. autostartFolder derives the folder from HOME and XDG_CONFIG_HOME.
 * quoteExecArgument turns a path into the quoted Exec value, or into an empty string when it
 * cannot. setAutostartEntry relies on both and reports any failure through its error string.
 */
#include "corekit/platform/autostart.h"
#include "corekit/platform/knownfolders.h"
#include "tempenv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace corekit::platform;
namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode; a missing file gives an empty string, because the stream
// fails and the iterator range is empty.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Autostart, FolderFollowsTheConfigurationRoot)
{
    const struct {
        const char *home, *configHome; // nullptr: unset
        const char *expected;
    } cases[] = {
        {"/home/u", "/cfg/", "/cfg/autostart"},
        {"/home/u/", nullptr, "/home/u/.config/autostart"},
        {"/home/u", "relative", "/home/u/.config/autostart"},
        {nullptr, nullptr, ""},
    };
    for (const auto &c : cases) {
        // Each case sets or unsets both variables, so nothing carries over from an earlier case.
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        c.configHome ? setenv("XDG_CONFIG_HOME", c.configHome, 1) : unsetenv("XDG_CONFIG_HOME");
        // An absolute XDG_CONFIG_HOME is used with its trailing slash dropped. A relative one is
        // ignored in favour of HOME/.config. With neither variable the folder is empty.
        EXPECT_EQ(autostartFolder(), c.expected) << (c.home ? c.home : "-");
    }
}

TEST(Autostart, ExecArgumentIsQuotedForTheExecLineAndTheStringValue)
{
    const struct {
        const char *path, *expected;
    } cases[] = {
        {"/opt/lumora/lumora", R"("/opt/lumora/lumora")"},
        {"/home/u/My Games/lumora", R"("/home/u/My Games/lumora")"},
        {R"(/a"b)", R"("/a\\"b")"},
        {"/a$b`c", R"("/a\\$b\\`c")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/100%/x", R"("/100%%/x")"},
        {"/a\nb", ""},
        {"/a\tb", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quoteExecArgument(c.path), c.expected) << c.path;
}

TEST(Autostart, EntryIsWrittenReplacedAndRemoved)
{
    // The deeper folder does not exist yet, so the call has to create the missing folders on the
    // way.
    const fs::path config = lmtest::makeTempDir("config") / "deeper"; // missing folders are made
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const fs::path entry = config / "autostart/lumora.desktop";

    std::string error;
    ASSERT_TRUE(setAutostartEntry("lumora.desktop", "Lumora", "/opt/lu mora/lumora", &error)) << error;
    EXPECT_EQ(readFile(entry), "[Desktop Entry]\nType=Application\nName=Lumora\n"
                               "Exec=\"/opt/lu mora/lumora\"\nTerminal=false\n");
    ASSERT_TRUE(setAutostartEntry("lumora.desktop", "Lumora", "/usr/bin/lumora", &error)) << error;
    EXPECT_NE(readFile(entry).find("Exec=\"/usr/bin/lumora\"\n"), std::string::npos);
    // After the replacement exactly one file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()), 1);

    // A path the Exec line cannot carry, or a relative one, leaves the entry as it was.
    for (const char *bad : {"relative/lumora", "/a\nb", ""}) {
        error.clear();
        // Each refused path must also fill in the error string.
        EXPECT_FALSE(setAutostartEntry("lumora.desktop", "Lumora", bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(readFile(entry).find("/usr/bin/lumora"), std::string::npos);

    EXPECT_TRUE(removeAutostartEntry("lumora.desktop"));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(removeAutostartEntry("lumora.desktop")); // nothing there: still true
    // A name that climbs out of the autostart folder is refused.
    EXPECT_FALSE(removeAutostartEntry("../lumora.desktop"));
}

TEST(Autostart, AFileInThePlaceOfTheFolderIsAFailureWithItsReason)
{
    const fs::path config = lmtest::makeTempDir("config");
    // A plain file sits where the autostart folder should be, so the folder cannot be made.
    std::ofstream(config / "autostart") << "not a folder";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::string error;
    EXPECT_FALSE(setAutostartEntry("lumora.desktop", "Lumora", "/usr/bin/lumora", &error));
    EXPECT_NE(error.find("autostart"), std::string::npos) << error;
    // The failed call leaves the file that was in the way untouched.
    EXPECT_EQ(readFile(config / "autostart"), "not a folder");
}

} // namespace
