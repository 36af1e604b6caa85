/*
 * Checks that makePrivateFolder creates or tightens folders to mode 0700 for the owner and refuses
 * paths it must not touch. Two tests work on folders under a fresh temporary root: one covers
 * creating missing parents and tightening an open folder, the other covers refusals. A third test
 * needs root, because only root can hand a folder to another user. Each refusal is checked by its
 * exact reason text and by the target's mode staying the same.
 */
#include "corekit/platform/privatefolder.h"

#include "tempenv.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using corekit::platform::makePrivateFolder;

namespace {

mode_t modeOf(const fs::path &p)
{
    struct stat st{};
    // lstat does not follow a link, so a symlink reports its own mode. The 07777 mask keeps the
    // permission, setuid, setgid and sticky bits and drops the file type. On failure it returns 0,
    // which matches no expectation below, so a missing path fails the checks.
    return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(PrivateFolder, MadeOrTightenedForTheOwnerOnly)
{
    const fs::path root = lmtest::makeTempDir("pf");
    std::string reason;

    // Missing parents are made too, each for the owner only; a final "/" changes nothing.
    const fs::path nested = root / "a/b/pictures";
    // The trailing "/" case proves that a path ending in a separator is treated the same as the
    // bare path.
    ASSERT_TRUE(makePrivateFolder(nested.string() + "/", reason)) << reason;
    // Both the leaf and an intermediate parent must come out at exactly 0700.
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_EQ(modeOf(root / "a"), 0700u);
    // A second call on a folder that is already private must still succeed, so callers can run it
    // on every start.
    ASSERT_TRUE(makePrivateFolder(nested.string(), reason)) << reason; // again: still fine

    // A folder of ours that others may read loses those rights and keeps its files.
    const fs::path open = root / "open";
    fs::create_directory(open);
    // chmod runs after create_directory because the umask would otherwise strip the group and
    // other bits this case needs.
    chmod(open.c_str(), 0777);
    // A file is placed inside so the test can show that tightening changes the mode only and does
    // not recreate the folder.
    std::ofstream(open / "keep").put('x');
    ASSERT_TRUE(makePrivateFolder(open.string(), reason)) << reason;
    EXPECT_EQ(modeOf(open), 0700u);
    EXPECT_TRUE(fs::exists(open / "keep"));
}

TEST(PrivateFolder, RefusesWhatAnotherUserCouldHavePlanted)
{
    const fs::path root = lmtest::makeTempDir("pf");
    const fs::path target = root / "elsewhere";
    fs::create_directory(target);
    chmod(target.c_str(), 0755);
    fs::create_directory_symlink(target, root / "link");
    std::ofstream(root / "file").put('x');

    // The link is refused both with and without a trailing "/", since a final separator would make
    // a path lookup follow the link to its target. A relative path and an empty one are both
    // refused as not absolute.
    const struct {
        std::string path;
        const char *reason;
    } cases[] = {
        {(root / "link").string(), "is a symbolic link"},
        {(root / "link").string() + "/", "is a symbolic link"},
        {(root / "file").string(), "is not a folder"},
        {"relative/pictures", "not an absolute path"},
        {"", "not an absolute path"},
    };
    for (const auto &c : cases) {
        std::string reason;
        EXPECT_FALSE(makePrivateFolder(c.path, reason)) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
    }
    // The target was created as 0755; it must still be 0755, which shows nothing was applied
    // through the link.
    EXPECT_EQ(modeOf(target), 0755u); // the link's target was not touched
    EXPECT_TRUE(fs::is_symlink(root / "link"));
}

TEST(PrivateFolder, RefusesAFolderOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    const fs::path foreign = lmtest::makeTempDir("pf") / "foreign";
    fs::create_directory(foreign);
    chmod(foreign.c_str(), 0777);
    // The folder is given to uid and gid 65534 so that its owner differs from the test process.
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    std::string reason;
    EXPECT_FALSE(makePrivateFolder(foreign.string(), reason));
    EXPECT_EQ(reason, "is owned by another user");
    // A refused foreign folder keeps its 0777 mode.
    EXPECT_EQ(modeOf(foreign), 0777u);
}
