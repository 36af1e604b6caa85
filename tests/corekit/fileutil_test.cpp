#include "corekit/fileutil.h"

#include "deeptree.h"
#include "tempenv.h"
#include "testfiles.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;
using namespace corekit;

namespace {

// Names (not paths) of a folder's entries, sorted.
std::set<std::string> names(const fs::path &folder)
{
    std::set<std::string> out;
    for (const auto &e : fs::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

} // namespace

TEST(FileUtil, NameParts)
{
    const struct {
        const char *path, *fileName, *extension, *baseName, *parent;
    } cases[] = {
        {"/x/Game.ISO", "Game.ISO", "ISO", "Game", "/x"},
        {"/x/a.tar.gz", "a.tar.gz", "gz", "a.tar", "/x"},
        {"/x/.cfg", ".cfg", "", ".cfg", "/x"},
        {"/x/x.", "x.", "", "x", "/x"},
        {"/x/README", "README", "", "README", "/x"},
        {"/x/", "", "", "", "/x"},
        {"/x//y", "y", "", "y", "/x"},
        {"/x/..", "..", "", "..", "/x"},
        {"roms/psx/game.cue", "game.cue", "cue", "game", "roms/psx"},
        {"/a.iso", "a.iso", "iso", "a", "/"},
        {"/", "", "", "", "/"},
        {"game.zip", "game.zip", "zip", "game", ""},
        {"", "", "", "", ""},
        // "\" is an ordinary character of a name here.
        {"C:\\x\\a.b", "C:\\x\\a.b", "b", "C:\\x\\a", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(getFileName(c.path), c.fileName);
        EXPECT_EQ(getExtension(c.path), c.extension);
        EXPECT_EQ(getBaseName(c.path), c.baseName);
        EXPECT_EQ(getParentPath(c.path), c.parent);
    }
    EXPECT_EQ(toBackslashes("emu\\cfg/a\\b.ini"), "emu/cfg/a/b.ini");
}

TEST(FileUtil, QueriesAndCreation)
{
    const fs::path dir = lmtest::makeTempDir();
    lmtest::putBytes(dir / "f", "12345");
    fs::create_symlink(dir / "f", dir / "link");
    fs::create_symlink(dir / "gone", dir / "dangling");

    EXPECT_TRUE(pathExists(dir / "link"));
    EXPECT_FALSE(pathExists(dir / "dangling"));
    EXPECT_FALSE(pathExists(dir / "f" / "x")); // ENOTDIR counts as missing
    EXPECT_FALSE(isDirectory(dir / "f"));
    EXPECT_EQ(getFileSize(dir / "link"), 5u);
    EXPECT_EQ(getFileSize(dir), 0u);
    EXPECT_EQ(getFileSize(dir / "missing"), 0u);

    EXPECT_TRUE(createDirectories(dir / "f")); // an existing file counts
    EXPECT_TRUE(createDirectories(dir / "a/b/c"));
    EXPECT_TRUE(isDirectory(dir / "a/b/c"));
    EXPECT_FALSE(createDirectories(dir / "f/sub")); // below a file: ENOTDIR
    EXPECT_FALSE(createDirectories(""));
}

TEST(FileUtil, RestrictToOwnerTakesAwayGroupAndOtherRightsOnly)
{
    const fs::path dir = lmtest::makeTempDir();
    const auto modeOf = [](const fs::path &p) { return static_cast<unsigned>(fs::status(p).permissions()); };
    const struct {
        const char *name;
        bool folder;
        unsigned before, after;
    } cases[] = {
        {"settings", false, 0644, 0600}, {"open", false, 0666, 0600}, {"readonly", false, 0444, 0400},
        {"script", false, 0755, 0700},   {"private", false, 0600, 0600}, {"data", true, 0755, 0700},
        {"shared", true, 0777, 0700},
    };
    for (const auto &c : cases) {
        const fs::path path = dir / c.name;
        if (c.folder)
            fs::create_directory(path);
        else
            lmtest::putBytes(path, "x");
        fs::permissions(path, static_cast<fs::perms>(c.before));
        EXPECT_TRUE(restrictToOwner(path)) << c.name;
        EXPECT_EQ(modeOf(path), c.after) << c.name;
    }
    // A link: what it names becomes private, wherever that lies.
    const fs::path target = lmtest::makeTempDir() / "elsewhere";
    fs::create_directory(target);
    fs::permissions(target, static_cast<fs::perms>(0755));
    fs::create_directory_symlink(target, dir / "link");
    EXPECT_TRUE(restrictToOwner(dir / "link"));
    EXPECT_EQ(modeOf(target), 0700u);
    EXPECT_TRUE(restrictToOwner(dir / "missing")); // nothing there: nothing to open
}

TEST(FileUtil, Listings)
{
    const fs::path dir = lmtest::makeTempDir();
    fs::create_directory(dir / "sub");
    lmtest::putBytes(dir / "file", "");
    fs::create_directory_symlink(dir / "sub", dir / "sublink");

    auto files = listFiles(dir);
    auto folders = listDirectories(dir);
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(files, std::vector<std::string>{(dir / "file").string()});
    EXPECT_EQ(folders, (std::vector<std::string>{(dir / "sub").string(), (dir / "sublink").string()}));
    EXPECT_EQ(listDirectory(dir).size(), 3u);

    EXPECT_TRUE(listFiles(dir / "missing").empty());
    EXPECT_TRUE(listDirectories(dir / "file").empty());
    EXPECT_TRUE(listDirectories(dir / "sub").empty());
}

TEST(FileUtil, RemoveRemovesLinksNotTheirTargets)
{
    const fs::path dir = lmtest::makeTempDir();
    fs::create_directories(dir / "other/inner");
    lmtest::putBytes(dir / "other/inner/keep.txt", "keep");
    fs::create_directories(dir / "tree/sub");
    lmtest::putBytes(dir / "tree/sub/x", "x");
    fs::create_directory_symlink(dir / "other", dir / "tree/sub/to-other");
    fs::create_symlink(dir / "other/inner/keep.txt", dir / "tree/to-file");
    fs::create_symlink(dir / "nowhere", dir / "dangling");

    EXPECT_TRUE(removePath(dir / "tree"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree")));
    EXPECT_EQ(lmtest::getBytes(dir / "other/inner/keep.txt"), "keep");

    EXPECT_TRUE(removePath(dir / "dangling"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "dangling")));
    EXPECT_FALSE(removePath(dir / "missing"));

    // A folder path written with a final separator names the link too, not the folder it points to.
    for (const char *spelling : {"to-other/", "to-other//", "to-other/."}) {
        SCOPED_TRACE(spelling);
        fs::create_directory_symlink(dir / "other", dir / "to-other");
        EXPECT_TRUE(removePath(dir.string() + "/" + spelling));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "to-other")));
        EXPECT_EQ(lmtest::getBytes(dir / "other/inner/keep.txt"), "keep");
    }
}

// Links and ".." count where they lead; a name that only begins with the folder's is beside it.
TEST(FileUtil, SameOrInsideIsDecidedOnRealPaths)
{
    const fs::path dir = lmtest::makeTempDir();
    const fs::path data = dir / "Lumora";
    fs::create_directories(data / "tmp");
    fs::create_directories(dir / "Lumora2");
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(data / "tmp", dir / "into");          // outside, leading in
    fs::create_directory_symlink(dir / "elsewhere", data / "out");     // inside, leading out
    fs::create_directory_symlink(dir, dir / "up");                     // the folder above, by a link
    const struct {
        fs::path path, folder;
        bool inside;
    } cases[] = {
        {data, data, true},
        {data.string() + "/", data, true},
        {data / "tmp", data.string() + "/", true},
        {data / "not/made/yet", data, true},
        {data / "tmp/../../Lumora2", data, false},
        {dir / "Lumora2", data, false},
        {dir / "into", data, true},
        {dir / "into/later", data, true},
        {data / "out", data, false},
        {dir / "up/Lumora/tmp", data, true},
        {dir, data, false},
        {data, "/", true},
        {"", data, false},
        {data, "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isSameOrInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

// One entry cannot be removed (its inner paths are too long): the other entries of that entry's
// folder go, and clearDirectory stops there, leaving the entries after it and the folder itself.
TEST(FileUtil, ClearDirectoryStopsAtFirstFailure)
{
    const fs::path dir = lmtest::makeTempDir() / "clear";
    fs::create_directories(dir / "bad");
    lmtest::putBytes(dir / "bad/plain.txt", "x");
    lmtest::makeDeepChain(dir / "bad", 4200);
    for (const char *name : {"f0", "f1", "f2", "f3", "f4", "f5"})
        lmtest::putBytes(dir / name, name);

    const auto order = listDirectory(dir);
    const auto bad = std::find(order.begin(), order.end(), (dir / "bad").string());
    ASSERT_NE(bad, order.end());

    EXPECT_FALSE(clearDirectory(dir));
    EXPECT_TRUE(isDirectory(dir));
    EXPECT_FALSE(pathExists(dir / "bad/plain.txt"));
    std::set<std::string> expected;
    for (auto it = bad; it != order.end(); ++it)
        expected.insert(getFileName(*it));
    EXPECT_EQ(names(dir), expected);

    lmtest::removeDeep(dir / "bad");
    EXPECT_TRUE(clearDirectory(dir));
    EXPECT_TRUE(names(dir).empty());
    EXPECT_TRUE(clearDirectory(dir / "missing"));
}

TEST(FileUtil, CopyFilesAndFolders)
{
    const fs::path dir = lmtest::makeTempDir();
    fs::create_directories(dir / "src/sub");
    lmtest::putBytes(dir / "src/a.txt", "new a");
    lmtest::putBytes(dir / "src/sub/b.txt", "new b");
    fs::create_directories(dir / "dst/sub");
    lmtest::putBytes(dir / "dst/a.txt", "old a");
    lmtest::putBytes(dir / "dst/extra.txt", "extra");
    lmtest::putBytes(dir / "dst/sub/old.txt", "old");

    // Without overwrite an existing destination stays as it was.
    EXPECT_FALSE(copyPath(dir / "src", dir / "dst", false));
    EXPECT_EQ(lmtest::getBytes(dir / "dst/a.txt"), "old a");

    // With overwrite the destination holds exactly the source's files afterwards.
    EXPECT_TRUE(copyPath(dir / "src", dir / "dst", true));
    EXPECT_EQ(names(dir / "dst"), (std::set<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(names(dir / "dst/sub"), std::set<std::string>{"b.txt"});
    EXPECT_EQ(lmtest::getBytes(dir / "dst/a.txt"), "new a");
    EXPECT_EQ(lmtest::getBytes(dir / "src/a.txt"), "new a");

    // A file onto a new name, a file over a folder, a missing source, a missing parent folder.
    EXPECT_TRUE(copyPath(dir / "src/a.txt", dir / "copy.txt", false));
    EXPECT_EQ(lmtest::getBytes(dir / "copy.txt"), "new a");
    EXPECT_TRUE(copyPath(dir / "src/a.txt", dir / "dst/sub", true));
    EXPECT_EQ(lmtest::getBytes(dir / "dst/sub"), "new a");
    EXPECT_FALSE(copyPath(dir / "missing", dir / "x", true));
    EXPECT_FALSE(copyPath(dir / "src", dir / "no/such/place", true));
    EXPECT_FALSE(pathExists(dir / "no"));
    // A destination folder written with a final separator is the same destination.
    EXPECT_TRUE(copyPath(dir / "src", dir.string() + "/dst/", true));
    EXPECT_EQ(lmtest::getBytes(dir / "dst/a.txt"), "new a");
    EXPECT_TRUE(copyPath(dir / "src/sub", dir.string() + "/fresh/", false));
    EXPECT_EQ(lmtest::getBytes(dir / "fresh/b.txt"), "new b");
    removePath(dir / "fresh");
    // Nothing but the results is left beside them.
    EXPECT_EQ(names(dir), (std::set<std::string>{"copy.txt", "dst", "src"}));
}

// Names up to the file system's 255-byte limit are copied, as new files and over old ones (the
// copy is first made under a temporary name beside the destination).
TEST(FileUtil, CopyKeepsLongNames)
{
    const fs::path dir = lmtest::makeTempDir();
    std::string chinese;
    for (int i = 0; i < 83; ++i)
        chinese += "游"; // 249 bytes, 253 with the extension
    for (const std::string &name : {std::string(255, 'n'), chinese + ".nes"}) {
        SCOPED_TRACE(name.size());
        lmtest::putBytes(dir / "rom", "first");
        EXPECT_TRUE(copyPath(dir / "rom", dir / name, false));
        lmtest::putBytes(dir / "rom", "second");
        EXPECT_TRUE(copyPath(dir / "rom", dir / name, true));
        EXPECT_EQ(lmtest::getBytes(dir / name), "second");
        fs::create_directories(dir / "folder");
        lmtest::putBytes(dir / "folder/f", "f");
        EXPECT_TRUE(copyPath(dir / "folder", dir / (name + "/"), true)); // a folder over the file
        EXPECT_EQ(lmtest::getBytes(dir / name / "f"), "f");
        EXPECT_EQ(names(dir), (std::set<std::string>{"rom", "folder", name}));
        removePath(dir / name);
    }
}

TEST(FileUtil, CopyRefusesOverlappingPaths)
{
    const fs::path dir = lmtest::makeTempDir();
    fs::create_directories(dir / "src/inner");
    lmtest::putBytes(dir / "src/inner/f", "f");
    fs::create_directory_symlink(dir / "src", dir / "alias");

    const struct {
        const char *source, *destination;
    } cases[] = {
        {"src", "src"},         {"src", "alias"},     {"src", "src/inner"},
        {"src/inner", "src"},   {"src", "src/new"},   {"src/inner/f", "src/inner/f"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.destination);
        EXPECT_FALSE(copyPath(dir / c.source, dir / c.destination, true));
        EXPECT_EQ(names(dir / "src"), std::set<std::string>{"inner"});
        EXPECT_EQ(lmtest::getBytes(dir / "src/inner/f"), "f");
        EXPECT_TRUE(fs::is_symlink(dir / "alias"));
    }
}

// The copy fails half-way (the copy's deepest paths are too long, the source's are not: its file
// is 4095 bytes deep, and the copy's temporary folder name is longer than "src"): the old
// destination stays whole and no partial copy is left behind.
TEST(FileUtil, FailedCopyLeavesOldDestinationWhole)
{
    const fs::path dir = lmtest::makeTempDir();
    const fs::path dst = dir / std::string(200, 'd');
    fs::create_directories(dir / "src");
    lmtest::putBytes(dir / "src/top.txt", "top");
    lmtest::makeDeepChain(dir / "src", 4095 - std::string("/leaf.txt").size());
    fs::create_directories(dst);
    lmtest::putBytes(dst / "old.txt", "old");

    EXPECT_FALSE(copyPath(dir / "src", dst, true));
    EXPECT_EQ(names(dst), std::set<std::string>{"old.txt"});
    EXPECT_EQ(lmtest::getBytes(dst / "old.txt"), "old");
    EXPECT_EQ(names(dir), (std::set<std::string>{"src", dst.filename().string()}));
    EXPECT_EQ(lmtest::getBytes(dir / "src/top.txt"), "top");
}

TEST(FileUtil, Rename)
{
    const fs::path dir = lmtest::makeTempDir();
    lmtest::putBytes(dir / "a", "a");
    lmtest::putBytes(dir / "b", "b");
    EXPECT_TRUE(renamePath(dir / "a", dir / "b"));
    EXPECT_EQ(lmtest::getBytes(dir / "b"), "a");
    EXPECT_FALSE(pathExists(dir / "a"));
    EXPECT_FALSE(renamePath(dir / "a", dir / "c"));
    EXPECT_FALSE(renamePath(dir / "b", dir / "b/c")); // ENOTDIR
    EXPECT_EQ(lmtest::getBytes(dir / "b"), "a");
}

TEST(FileUtil, ResolveCaseInsensitive)
{
    const fs::path base = lmtest::makeTempDir();
    fs::create_directories(base / "Data/Cfg");
    lmtest::putBytes(base / "Data/Cfg/Pad.INI", "");
    lmtest::putBytes(base / "Data/x.bin", "");
    lmtest::putBytes(base / "Data/X.BIN", "");

    const struct {
        const char *relative, *expected; // expected relative to base; "" = refused
    } cases[] = {
        {"data\\cfg\\pad.ini", "Data/Cfg/Pad.INI"},
        {"DATA/CFG/PAD.ini", "Data/Cfg/Pad.INI"},
        {"Data/X.BIN", "Data/X.BIN"}, // an exact match wins
        {"data/x.Bin", "Data/X.BIN"}, // else the first in sorted order
        {"./data//cfg/../cfg/new.ini", "Data/Cfg/new.ini"},
        {"data/Missing/Sub.txt", "Data/Missing/Sub.txt"},
        {"../outside.txt", ""},
        {"data/../../outside.txt", ""},
        {"/etc/passwd", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relative);
        const fs::path expected = *c.expected ? base / c.expected : fs::path();
        EXPECT_EQ(resolveCaseInsensitive(base, c.relative), expected);
    }
}

TEST(FileUtil, SystemFolders)
{
    EXPECT_EQ(getAbsolutePath(""), "");
    EXPECT_EQ(getAbsolutePath("a/./b/../c"), (fs::current_path() / "a/c").string());
    EXPECT_EQ(getCurrentPath(), fs::current_path().string());

    const fs::path tmp = lmtest::makeTempDir();
    setenv("TMPDIR", (tmp.string() + "/").c_str(), 1);
    EXPECT_EQ(getTempPath(), tmp.string());
    setenv("TMPDIR", (tmp / "missing").c_str(), 1);
    EXPECT_EQ(getTempPath(), "/tmp");
    unsetenv("TMPDIR");

    EXPECT_EQ(getAppDataPath(), std::getenv("XDG_DATA_HOME"));

    // A working folder that was removed gives empty texts, not an exception; absolute paths
    // still resolve.
    const fs::path before = fs::current_path();
    fs::create_directory(tmp / "gone");
    fs::current_path(tmp / "gone");
    fs::remove(tmp / "gone");
    EXPECT_EQ(getCurrentPath(), "");
    EXPECT_EQ(getAbsolutePath("a/b"), "");
    EXPECT_EQ(getAbsolutePath("/x/./y/../z"), "/x/z");
    fs::current_path(before);
}

TEST(FileUtil, TextFiles)
{
    const fs::path dir = lmtest::makeTempDir();
    EXPECT_TRUE(writeTextFile("one\ntwo\n\nthree", dir / "t.txt"));
    EXPECT_EQ(lmtest::getBytes(dir / "t.txt"), "one\r\ntwo\r\n\r\nthree");
    EXPECT_EQ(readTextFile(dir / "t.txt"), "one\ntwo\n\nthree");

    lmtest::putBytes(dir / "raw.txt", "a\r\nb\rc\n");
    EXPECT_EQ(readTextFile(dir / "raw.txt"), "a\nb\rc\n");
    EXPECT_EQ(readTextFile(dir / "missing.txt"), "");
    EXPECT_EQ(readTextFile(dir), ""); // a read error (EISDIR) is a result, not an exception
    EXPECT_FALSE(writeTextFile("x", dir / "t.txt/sub")); // ENOTDIR
    EXPECT_FALSE(writeTextFile("x", "/proc/version"));
}
