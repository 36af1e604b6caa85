/*
 * Tests ZipUtil extraction and compression, plus archivepaths entry-name checks, on archives built
 * byte by byte with zipBytes or, for zero bombs, through libarchive, each inside a fresh temporary
 * folder. Most tests compare the whole folder tree afterwards, so a leftover staging folder or a
 * partly written file fails them. The free-space margin and probe are set through static calls, so
 * they hold for the whole process. Tests that change them put them back before the next test
 * relies on them.
 */
#include "download/archivepaths.h"
#include "download/ziputil.h"
#include "tempenv.h"
#include "zipbuilder.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using lmtest::readFile;
using lmtest::writeFile;
using lmtest::ZipEntry;

namespace {

QString q(const fs::path &p) { return QString::fromStdString(p.string()); }

// Every path below root, relative, with "/" after folders.
std::set<std::string> tree(const fs::path &root)
{
    // Names are relative to root, and folders get a trailing "/", so an empty folder still shows
    // up and a folder cannot be mistaken for a file of the same name. For example, a folder
    // holding game.zip and game/a.txt gives {"game.zip", "game/", "game/a.txt"}.
    std::set<std::string> out;
    for (auto &e : fs::recursive_directory_iterator(root))
        out.insert(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    return out;
}

// These are octal Unix modes that zipBytes stores in the high half of the external attributes:
// 0120000 is the symbolic-link type with 0777 permissions, and 040000 is a directory with 0555,
// which has no write bits.
constexpr uint32_t kLink = 0120777;
constexpr uint32_t kReadOnlyFolder = 040555;

// Builds deep or long entry names; repeat("d/", 3) gives "d/d/d/".
std::string repeat(const std::string &part, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += part;
    return out;
}

} // namespace

TEST(ZipUtil, ExtractReplacesExistingFilesAndKeepsOthers)
{
    const fs::path dir = lmtest::makeTempDir();
    const fs::path zip = dir / "game.zip", out = dir / "game";
    writeFile(out / "a.txt", "old");
    writeFile(out / "sub/keep.txt", "keep");
    // The archive's b.txt must replace this folder, because the check below reads it back as a
    // file.
    fs::create_directories(out / "b.txt"); // a folder where the archive has a file
    writeFile(zip, lmtest::zipBytes({{"a.txt", "new"},
                                      {"b.txt", "file"},
                                      {"sub/", ""},
                                      {"sub\\deep\\c.bin", std::string("\0\1\2", 3)},
                                      {"ro/", "", false, kReadOnlyFolder},
                                      {"ro/r.txt", "r"}}));
    ASSERT_TRUE(ZipUtil::extract(q(zip), q(out)));
    EXPECT_EQ(readFile(out / "a.txt"), "new");
    EXPECT_EQ(readFile(out / "b.txt"), "file");
    EXPECT_EQ(readFile(out / "sub/keep.txt"), "keep");
    EXPECT_EQ(readFile(out / "sub/deep/c.bin"), std::string("\0\1\2", 3));
    // A folder marked read-only stays one its owner can change.
    EXPECT_EQ(readFile(out / "ro/r.txt"), "r");
    // The owner bits are masked and all three must be set, even though the entry asked for 0555.
    EXPECT_EQ(fs::status(out / "ro").permissions() & fs::perms::owner_all, fs::perms::owner_all);
    // Nothing is left beside the target and the archive stays.
    EXPECT_EQ(tree(dir).count("game.zip"), 1u);
    // Only the archive and the target may remain, so a successful run leaves no staging folder
    // behind.
    for (auto &e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.path() == zip || e.path() == out) << e.path();
}

TEST(ZipUtil, DamagedArchiveIsDeletedAndNothingWritten)
{
    // In this archive, one.txt's data starts after a 37-byte local header and runs 5000 bytes, so
    // cutting at 3000 stops inside that data and before the central directory.
    const std::string good = lmtest::zipBytes({{"one.txt", std::string(5000, 'x')}, {"two.txt", "two"}});
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"crc", lmtest::zipBytes({{"one.txt", "first"}, {"two.txt", "second", false, 0, true}})},
        {"truncated", good.substr(0, 3000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = lmtest::makeTempDir();
        const fs::path zip = dir / "g.zip", out = dir / "g";
        writeFile(out / "one.txt", "before");
        writeFile(zip, c.bytes);
        EXPECT_FALSE(ZipUtil::extract(q(zip), q(out)));
        EXPECT_FALSE(fs::exists(zip));
        EXPECT_EQ(tree(dir), (std::set<std::string>{"g/", "g/one.txt"}));
        EXPECT_EQ(readFile(out / "one.txt"), "before");
    }
}

TEST(ZipUtil, UnsafeEntriesFailBeforeAnythingIsWritten)
{
    // The size cases count bytes and parts: 128 "d/" plus f.txt makes 129 parts, and 21 parts of
    // 201 bytes plus f.txt make 4226 bytes.
    struct Case {
        const char *what;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"dot-dot", {{"ok.txt", "x"}, {"../evil.txt", "x"}}},
        {"dot-dot inside", {{"ok.txt", "x"}, {"a/../../evil.txt", "x"}}},
        {"absolute", {{"ok.txt", "x"}, {"/tmp/evil.txt", "x"}}},
        {"drive", {{"ok.txt", "x"}, {"C:\\evil.txt", "x"}}},
        {"drive after a dot", {{"ok.txt", "x"}, {"./C:evil.txt", "x"}}},
        {"link outside", {{"ok.txt", "x"}, {"l", "../../evil", false, kLink}}},
        {"absolute link", {{"ok.txt", "x"}, {"l", "/etc", false, kLink}}},
        {"link inside", {{"ok.txt", "x"}, {"l", "ok.txt", false, kLink}}},
        // Inside by its text, but a second archive's link could climb out through it.
        {"link to the target's parent's parent", {{"a/b/x", "../..", false, kLink}}},
        {"link through an earlier archive's link", {{"a/b/l", "x/../../..", false, kLink}}},
        {"32,000 folders deep", {{"ok.txt", "x"}, {repeat("d/", 32000) + "f.txt", "x"}}},
        {"129 folders deep", {{repeat("d/", 128) + "f.txt", "x"}}},
        {"longer than a path may be", {{repeat(std::string(200, 'n') + "/", 21) + "f.txt", "x"}}},
        {"name part longer than 255 bytes", {{std::string(256, 'n'), "x"}}},
        {"read-only folder, then a bad entry",
         {{"ro/", "", false, kReadOnlyFolder}, {"ro/r.txt", "r"}, {"../evil.txt", "x"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = lmtest::makeTempDir();
        // The target sits two levels down, so an escape through ".." would land in real folders
        // that the tree check sees.
        const fs::path zip = dir / "z.zip", out = dir / "a/b";
        writeFile(zip, lmtest::zipBytes(c.entries));
        EXPECT_FALSE(ZipUtil::extract(q(zip), q(out)));
        // A refused archive is kept, and the tree shows the target made but empty, with no ok.txt
        // either.
        EXPECT_TRUE(fs::exists(zip));
        EXPECT_EQ(tree(dir), (std::set<std::string>{"z.zip", "a/", "a/b/"}));
    }
}

// An archive that holds far more than it weighs stops before the disk fills (or before its
// contents pass their declared size); the staging folder goes and the archive stays.
TEST(ZipUtil, BombsStopBeforeTheDiskFills)
{
    constexpr uint64_t MiB = 1 << 20;
    // The destructor restores the default margin and an empty probe even when an ASSERT leaves the
    // test early. Otherwise later tests would keep the 8 MiB margin and a probe that refers to
    // this test's locals.
    struct Reset {
        ~Reset()
        {
            ZipUtil::setFreeSpaceMargin(ZipUtil::kDefaultFreeSpaceMargin);
            ZipUtil::setFreeSpaceProbe({});
        }
    } reset;
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, uint64_t>> files;
        std::optional<uint64_t> freeSpace; // what the disk says
        // In every case with 0 here, the result is something other than TooLarge. TooLarge comes
        // only from the 2 MiB figure set against 64 MiB of contents.
        uint64_t declared;
        ZipUtil::Code code;
    } cases[] = {
        // 1 GiB would pass any margin of a test machine's disk; 64 MiB stands for it here.
        {"one big file", {{"bomb.bin", 64 * MiB}}, 12 * MiB, 0, ZipUtil::NoSpace},
        {"many files", {{"a.bin", 3 * MiB}, {"b.bin", 3 * MiB}, {"c/d.bin", 3 * MiB}}, 12 * MiB, 0, ZipUtil::NoSpace},
        {"declared size", {{"bomb.bin", 64 * MiB}}, 1ull << 40, 2 * MiB, ZipUtil::TooLarge},
        {"fits", {{"a.bin", 3 * MiB}}, 12 * MiB, 3 * MiB, ZipUtil::Ok},
        {"no answer from the disk", {{"a.bin", 3 * MiB}}, std::nullopt, 0, ZipUtil::Ok},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = lmtest::makeTempDir();
        const fs::path zip = dir / "bomb.zip", out = dir / "game";
        writeFile(out / "keep.txt", "keep");
        ASSERT_TRUE(lmtest::writeZeroBomb(zip, c.files));
        // The compressed archive stays under 1 MiB, so stopping it depends on its contents and not
        // on its size on disk.
        ASSERT_LT(fs::file_size(zip), 1 * MiB);
        int probes = 0;
        // With an 8 MiB margin and 12 MiB free, one 3 MiB file extracts. Three 3 MiB files (9 MiB)
        // or one 64 MiB file end in NoSpace.
        ZipUtil::setFreeSpaceMargin(8 * MiB);
        ZipUtil::setFreeSpaceProbe([&](const std::string &) {
            ++probes;
            return c.freeSpace;
        });

        ZipUtil::Code code = ZipUtil::Ok;
        // extract returns true exactly when the reported code is Ok.
        EXPECT_EQ(ZipUtil::extract(q(zip), q(out), &code, c.declared), c.code == ZipUtil::Ok);
        EXPECT_EQ(code, c.code);
        // The probe is consulted at least once in every case, including the one whose answer is
        // empty.
        EXPECT_GE(probes, 1);
        std::set<std::string> expected{"bomb.zip", "game/", "game/keep.txt"};
        if (c.code == ZipUtil::Ok)
            for (const auto &[name, size] : c.files)
                expected.insert("game/" + name);
        EXPECT_EQ(tree(dir), expected); // nothing left beside the target; the archive stays
    }
}

TEST(ZipUtil, SplitVolumesExtractAsOneArchive)
{
    const fs::path dir = lmtest::makeTempDir();
    const std::string bytes = lmtest::zipBytes({{"big.bin", std::string(3000, 'b')}, {"s.txt", "small"}});
    // The volumes are written out of order, in 1000-byte slices that cut through the 3000-byte
    // entry, so extraction must read across volume boundaries in numeric order.
    writeFile(dir / "game.zip.002", bytes.substr(1000, 1000));
    writeFile(dir / "game.zip.001", bytes.substr(0, 1000));
    writeFile(dir / "game.zip.003", bytes.substr(2000));
    writeFile(dir / "other.zip.001", "not part of the set");
    const QStringList set = ZipUtil::volumeSet(q(dir / "game.zip.001"));
    // other.zip.001 shares the folder and the suffix but not the base name, so it stays out of the
    // set.
    EXPECT_EQ(set, (QStringList{q(dir / "game.zip.001"), q(dir / "game.zip.002"), q(dir / "game.zip.003")}));
    ASSERT_TRUE(ZipUtil::extract(q(dir / "game.zip.001"), q(dir / "out")));
    EXPECT_EQ(readFile(dir / "out/big.bin"), std::string(3000, 'b'));
    EXPECT_EQ(readFile(dir / "out/s.txt"), "small");
    // A name without a numeric suffix forms a set of just itself.
    EXPECT_EQ(ZipUtil::volumeSet(q(dir / "game.zip")), QStringList{q(dir / "game.zip")});
}

TEST(ZipUtil, NamesWithoutUtf8FlagAreCodePage936)
{
    const fs::path dir = lmtest::makeTempDir();
    const std::string gbk = "\xd3\xce\xcf\xb7\xb4\xe6\xb5\xb5.txt"; // 游戏存档.txt in CP936
    // The first entry has no UTF-8 flag and raw CP936 bytes; the second is flagged and stored as
    // UTF-8.
    writeFile(dir / "z.zip", lmtest::zipBytes({{gbk, "gbk"}, {"中文/说明.txt", "utf8", true}}));
    ASSERT_TRUE(ZipUtil::extract(q(dir / "z.zip"), q(dir / "out")));
    EXPECT_EQ(readFile(dir / "out" / "游戏存档.txt"), "gbk");
    EXPECT_EQ(readFile(dir / "out" / "中文" / "说明.txt"), "utf8");
}

TEST(ZipUtil, BadArgumentsAndNonArchives)
{
    const fs::path dir = lmtest::makeTempDir();
    writeFile(dir / "notes.zip", "this is plain text, not an archive");
    EXPECT_FALSE(ZipUtil::extract(QString(), q(dir / "out")));
    EXPECT_FALSE(ZipUtil::extract(q(dir / "notes.zip"), QString()));
    EXPECT_FALSE(ZipUtil::extract(q(dir / "missing.zip"), q(dir / "out")));
    EXPECT_FALSE(ZipUtil::extract(q(dir / "notes.zip"), q(dir / "out")));
    EXPECT_TRUE(fs::exists(dir / "notes.zip")); // not damaged, just not an archive: kept
    // A target below a file cannot be made.
    writeFile(dir / "z.zip", lmtest::zipBytes({{"a.txt", "a"}}));
    // The archive is fine, but the target cannot be created under a plain file, so extraction
    // fails and the archive is kept.
    EXPECT_FALSE(ZipUtil::extract(q(dir / "z.zip"), q(dir / "notes.zip/out")));
    EXPECT_TRUE(fs::exists(dir / "z.zip"));
}

// A killed extraction leaves its staging folder beside the target; the start removes it and
// nothing that only looks like one.
TEST(ZipUtil, LeftoversOfAKilledExtractionAreRemoved)
{
    const fs::path dir = lmtest::makeTempDir();
    writeFile(dir / "game.zip", lmtest::zipBytes({{"sub/a.txt", "a"}}));
    std::string staged; // the staging folder, as the extraction names it
    // The probe records the folder it is asked about, which is the staging folder. Returning no
    // answer lets the extraction go ahead, as in the bombs test.
    ZipUtil::setFreeSpaceProbe([&staged](const std::string &folder) {
        staged = folder;
        return std::optional<std::uint64_t>();
    });
    ASSERT_TRUE(ZipUtil::extract(q(dir / "game.zip"), q(dir / "100001")));
    ZipUtil::setFreeSpaceProbe({});
    // The staging folder is expected directly inside the target's parent, compared against the
    // resolved path of dir.
    ASSERT_EQ(fs::path(staged).parent_path(), fs::canonical(dir));
    // Recreates the staging folder with a half-written file, as a killed extraction would leave
    // it.
    writeFile(fs::path(staged) / "sub/a.txt", "half"); // the extraction killed mid-way

    const fs::path elsewhere = lmtest::makeTempDir();
    writeFile(elsewhere / "mine.txt", "mine");
    // The decoys each differ from a real leftover in one respect: a symlink, a plain file, a
    // five-character suffix, no leading dot, and an underscore in the suffix. All must survive,
    // and the count must be exactly 1.
    fs::create_directory_symlink(elsewhere, dir / ".linked.extract-abcdef");
    writeFile(dir / ".file.extract-abcdef", "a file");
    fs::create_directories(dir / ".short.extract-abcde");
    fs::create_directories(dir / "visible.extract-abcdef");
    fs::create_directories(dir / ".odd.extract-abc_ef");

    EXPECT_EQ(ZipUtil::removeStagingLeftovers(dir.string()), 1);
    EXPECT_FALSE(fs::exists(staged));
    std::set<std::string> left;
    for (const auto &e : fs::directory_iterator(dir))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{".file.extract-abcdef", ".linked.extract-abcdef", ".odd.extract-abc_ef",
                                           ".short.extract-abcde", "100001", "game.zip", "visible.extract-abcdef"}));
    EXPECT_EQ(readFile(dir / "100001/sub/a.txt"), "a");
    // The symlinked decoy was not followed, so the folder it points to is untouched.
    EXPECT_EQ(readFile(elsewhere / "mine.txt"), "mine");
    // A folder that does not exist gives 0 removals.
    EXPECT_EQ(ZipUtil::removeStagingLeftovers((dir / "absent").string()), 0);
}

TEST(ZipUtil, CompressStoresBareNames)
{
    const fs::path dir = lmtest::makeTempDir();
    writeFile(dir / "logs/lumora.log", "log line\n");
    writeFile(dir / "dump/崩溃.dmp", std::string(70000, 'd'));
    const fs::path zip = dir / "feedback.zip";
    // Files from two different folders must come out at the top level of the archive, which the
    // extraction round trip confirms.
    ASSERT_TRUE(ZipUtil::compress({q(dir / "logs/lumora.log"), q(dir / "dump/崩溃.dmp")}, q(zip)));
    ASSERT_TRUE(ZipUtil::extract(q(zip), q(dir / "check")));
    EXPECT_EQ(tree(dir / "check"), (std::set<std::string>{"lumora.log", "崩溃.dmp"}));
    EXPECT_EQ(readFile(dir / "check/崩溃.dmp"), std::string(70000, 'd'));

    // One missing input fails the whole call and leaves no partial archive behind.
    EXPECT_FALSE(ZipUtil::compress({q(dir / "logs/lumora.log"), q(dir / "nope.txt")}, q(dir / "bad.zip")));
    EXPECT_FALSE(fs::exists(dir / "bad.zip"));
    EXPECT_FALSE(ZipUtil::compress({q(dir / "logs/lumora.log")}, QString()));
}

TEST(ArchivePaths, EntryNames)
{
    // 127 "d/" plus "f" makes 128 parts and is accepted; adding "/x" makes 129 and is refused. A
    // single part of 255 bytes is accepted and one of 256 is refused.
    const std::string deepest = repeat("d/", 127) + "f";
    const std::string longest(255, 'n');
    // In these cases, backslashes become "/", while "./", doubled slashes and a trailing slash are
    // dropped. A drive prefix is refused only as the first part, even after "./", and ".." is
    // refused only as a whole part, so "a..b" passes.
    struct Case {
        std::string name;
        const char *expected; // nullptr: refused
    } cases[] = {
        {"a/b.txt", "a/b.txt"},   {"a\\b\\c", "a/b/c"}, {"./a//b/", "a/b"},     {"", ""},
        {"..", nullptr},          {"a/../b", nullptr},  {"/etc/x", nullptr},    {"c:x", nullptr},
        {"a\\..\\..\\b", nullptr}, {"a\x01", nullptr},   {"a..b", "a..b"},        {"./C:x", nullptr},
        {".\\c:\\x", nullptr},   {"a/C:x", "a/C:x"},   {"./a", "a"},           {deepest, deepest.c_str()},
        {deepest + "/x", nullptr}, {longest, longest.c_str()}, {longest + "n", nullptr},
    };
    for (const auto &c : cases) {
        const auto got = archivepaths::safeEntryPath(c.name);
        // value_or prints "<refused>" for an unexpected refusal, and substr keeps the failure
        // message short for the very long names.
        if (c.expected)
            EXPECT_EQ(got.value_or("<refused>"), c.expected) << c.name.substr(0, 40);
        else
            EXPECT_FALSE(got) << c.name.substr(0, 40);
    }
}
