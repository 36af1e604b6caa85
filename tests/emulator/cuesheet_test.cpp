/*
 * Tests two CueSheet functions. CueSheet::repairFolder rewrites FILE entries that name missing
 * images in a folder's cue sheets and keeps a .bak of each sheet it changes.
 * CueSheet::preferredPath swaps an image ROM for the cue sheet beside it. Repair cases build a
 * temporary folder holding image files and Game.cue, run the repair, and compare the sheet and its
 * backup byte for byte. Other tests cover the log lines, sheets left untouched, a backup kept
 * across repeated repairs, and empty or absent folders. Preference cases check which ROMs and
 * sheets lead to the sheet path.
 */
#include "emulator/cuesheet.h"

#include "logcapture.h"
#include "tempenv.h"
#include "testfiles.h"

#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct RepairCase
{
    const char *title;
    std::vector<std::string> images; // files beside the sheet
    std::string sheet;                // Game.cue as found
    std::string expected;             // Game.cue afterwards
};

// Track lines follow each FILE entry and must come through unchanged, including their CRLF
// endings.
const std::string kTrack = "  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n";

// Order of choice, as pinned here. First, an existing file with the same name in another case.
// Next, the sheet's base name with the missing entry's extension (old.iso gives Game.iso over
// Game.img and Aaa.bin). Then the base name with bin, img, iso (old gives Game.img). Otherwise
// another image, as z.bin. Names holding a double quote are never chosen. Existing entries stay as
// written, even unquoted.
const RepairCase kRepairCases[] = {
    {"missing image gets the only image, quoted, rest of the line kept",
     {"Game (Track 1).bin"},
     "FILE \"Game.bin\" BINARY ; x\r\n" + kTrack,
     "FILE \"Game (Track 1).bin\" BINARY ; x\r\n" + kTrack},
    {"an unquoted missing name comes out quoted, white space kept",
     {"Game (Track 1).bin"},
     "file\tGame.bin  BINARY\n",
     "file\t\"Game (Track 1).bin\"  BINARY\n"},
    {"the same name in another case wins over the candidates",
     {"Game.bin", "disc.BIN"},
     "FILE \"DISC.bin\" BINARY\n",
     "FILE \"disc.BIN\" BINARY\n"},
    {"the sheet's base name with the missing extension comes first",
     {"Game.img", "Game.iso", "Aaa.bin"},
     "FILE \"old.iso\" BINARY\n",
     "FILE \"Game.iso\" BINARY\n"},
    {"base name candidates in the order bin, img, iso",
     {"Game.img", "Game.iso"},
     "FILE \"old\" BINARY\n",
     "FILE \"Game.img\" BINARY\n"},
    {"a candidate whose name holds a double quote is skipped",
     {"a\"b.bin", "z.bin"},
     "FILE \"Game.bin\" BINARY\n",
     "FILE \"z.bin\" BINARY\n"},
    {"every missing entry receives the winner, existing ones stay as written",
     {"Track.bin"},
     "FILE \"T1.bin\" BINARY\n" + kTrack + "FILE Track.bin BINARY\n" + kTrack + "FILE \"T3.bin\" BINARY\n",
     "FILE \"Track.bin\" BINARY\n" + kTrack + "FILE Track.bin BINARY\n" + kTrack +
         "FILE \"Track.bin\" BINARY\n"},
    {"non-UTF-8 bytes elsewhere in the sheet survive",
     {"Game.bin"},
     "REM \x83Q\x81[\x83\x80 \xff\r\nFILE \"\x83Q.bin\" BINARY\r\n",
     "REM \x83Q\x81[\x83\x80 \xff\r\nFILE \"Game.bin\" BINARY\r\n"},
};

void PrintTo(const RepairCase &c, std::ostream *os)
{
    *os << c.title;
}

class CueRepairTest : public ::testing::TestWithParam<RepairCase>
{
};

// The backup must hold the sheet exactly as it was found, so a repair can be undone.
TEST_P(CueRepairTest, RepairsMissingEntriesAndKeepsTheOriginal)
{
    const RepairCase &c = GetParam();
    const fs::path dir = lmtest::makeTempDir("cue");
    for (const std::string &name : c.images)
        testfiles::write(dir / name, "data");
    testfiles::write(dir / "Game.cue", c.sheet);

    CueSheet::repairFolder(dir.string());

    EXPECT_EQ(testfiles::read(dir / "Game.cue"), c.expected) << c.title;
    EXPECT_EQ(testfiles::read(dir / "Game.cue.bak"), c.sheet) << c.title;
}

INSTANTIATE_TEST_SUITE_P(Cases, CueRepairTest, ::testing::ValuesIn(kRepairCases));

// Game.cue's entry is repaired and logged with bare file names. Lost.cue has no image to use, so
// it gets a warning and is left with neither a rewrite nor a backup. Its time was aged and
// recorded so that a rewrite would show as a change.
TEST(CueRepair, LogsEachRepairAndEachHopelessEntry)
{
    LogCapture log;
    const fs::path dir = lmtest::makeTempDir("cue");
    testfiles::write(dir / "Game (Track 1).bin", "data");
    testfiles::write(dir / "Game.cue", "FILE \"Game.bin\" BINARY\n");
    const fs::path other = lmtest::makeTempDir("cue");
    testfiles::write(other / "Lost.cue", "FILE \"Lost.bin\" BINARY\n");
    testfiles::age(other / "Lost.cue");
    const auto lostTime = fs::last_write_time(other / "Lost.cue");

    CueSheet::repairFolder(dir.string());
    CueSheet::repairFolder(other.string());

    EXPECT_EQ(log.matching("fixed cue FILE. "),
              std::vector<std::string>{"info fixed cue FILE. Game.cue : Game.bin => Game (Track 1).bin"});
    EXPECT_EQ(log.matching("cue FILE missing"),
              std::vector<std::string>{"warning cue FILE missing and no replacement. cue=Lost.cue file=Lost.bin"});
    EXPECT_EQ(fs::last_write_time(other / "Lost.cue"), lostTime);
    EXPECT_FALSE(fs::exists(other / "Lost.cue.bak"));
}

TEST(CueRepair, SheetsWithoutMissingFilesAreNotRewritten)
{
    const fs::path dir = lmtest::makeTempDir("cue");
    testfiles::write(dir / "Game.bin", "data");
    testfiles::write(dir / "sub" / "Other.bin", "data");
    // The three sheets need no repair: a quoted existing name, an unquoted path into sub with a
    // backslash separator, and a sheet with no FILE line. The two loops age the sheets first and
    // only then record their times.
    const std::vector<std::pair<std::string, std::string>> sheets = {
        {"Game.cue", "FILE \"Game.bin\" BINARY\r\n"},
        {"Sub.CUE", "FILE sub\\Other.bin BINARY\n"},
        {"NoFile.cue", "REM nothing here\n"},
    };
    for (const auto &[name, text] : sheets) {
        testfiles::write(dir / name, text);
        testfiles::age(dir / name);
    }
    std::vector<fs::file_time_type> times;
    for (const auto &sheet : sheets)
        times.push_back(fs::last_write_time(dir / sheet.first));

    CueSheet::repairFolder(dir.string());

    for (size_t i = 0; i < sheets.size(); ++i) {
        // An unchanged time together with no .bak file shows that the sheet was neither rewritten
        // nor backed up.
        EXPECT_EQ(fs::last_write_time(dir / sheets[i].first), times[i]) << sheets[i].first;
        EXPECT_FALSE(fs::exists(dir / (sheets[i].first + ".bak"))) << sheets[i].first;
    }
}

TEST(CueRepair, EveryRepairedSheetOfTheFolderIsHandledAndTheFirstBackupStays)
{
    const fs::path dir = lmtest::makeTempDir("cue");
    testfiles::write(dir / "B.bin", "data");
    testfiles::write(dir / "A.cue", "FILE \"A1.bin\" BINARY\n");
    testfiles::write(dir / "B.cue", "FILE \"B1.bin\" BINARY\n");

    CueSheet::repairFolder(dir.string());
    // Each sheet in the folder is repaired on its own, and B.bin, the only image, replaces both
    // missing entries.
    EXPECT_EQ(testfiles::read(dir / "A.cue"), "FILE \"B.bin\" BINARY\n");
    EXPECT_EQ(testfiles::read(dir / "B.cue"), "FILE \"B.bin\" BINARY\n");

    // A later repair of the same sheet never replaces the first backup.
    testfiles::write(dir / "A.cue", "FILE \"gone.bin\" BINARY\n");
    CueSheet::repairFolder(dir.string());
    // The second repair rewrites A.cue again, but the backup keeps the first original.
    EXPECT_EQ(testfiles::read(dir / "A.cue.bak"), "FILE \"A1.bin\" BINARY\n");
}

TEST(CueRepair, MissingOrEmptyFolderIsLeftAlone)
{
    // An empty path, an absent folder and an empty sheet must all pass without failing, and the
    // empty sheet stays empty.
    CueSheet::repairFolder("");
    CueSheet::repairFolder((lmtest::makeTempDir("cue") / "absent").string());
    const fs::path dir = lmtest::makeTempDir("cue");
    testfiles::write(dir / "Empty.cue", "");
    CueSheet::repairFolder(dir.string());
    EXPECT_EQ(testfiles::read(dir / "Empty.cue"), "");
}

// viaCue true means preferredPath should return the sheet's path. False means the ROM path comes
// back unchanged.
struct PreferCase
{
    const char *title;
    const char *rom;
    std::vector<std::string> files; // beside the ROM; "Game.cue" gets kSheet
    const char *sheet;
    bool viaCue;
};

// The sheet wins only for image ROMs (iso, bin, img in either case) with a sheet of the same base
// name, found even as GAME.CUE, whose first FILE entry exists. Only the first entry counts, as the
// missing-first-file case shows. cue and chd ROMs are never redirected.
const PreferCase kPreferCases[] = {
    {"iso with a sheet whose first file exists", "Game.iso", {"Game.iso", "Game.cue", "Game.bin"}, "FILE \"Game.bin\" BINARY\n", true},
    {"upper-case BIN", "Game.BIN", {"Game.BIN", "Game.cue"}, "FILE Game.BIN BINARY\n", true},
    {"sheet name in upper case", "Game.img", {"Game.img", "GAME.CUE"}, "FILE \"Game.img\" BINARY\n", true},
    {"first file need not be the image", "Game.iso", {"Game.iso", "Game.cue", "Other.bin"}, "FILE \"Other.bin\" BINARY\n", true},
    {"missing first file", "Game.iso", {"Game.iso", "Game.cue"}, "FILE \"Missing.bin\" BINARY\nFILE \"Game.iso\" BINARY\n", false},
    {"sheet without FILE", "Game.iso", {"Game.iso", "Game.cue"}, "REM no entry\n", false},
    {"no sheet", "Game.iso", {"Game.iso"}, "", false},
    {"a cue ROM", "Game.cue", {"Game.cue", "Game.bin"}, "FILE \"Game.bin\" BINARY\n", false},
    {"a chd ROM", "Game.chd", {"Game.chd", "Game.cue", "Game.bin"}, "FILE \"Game.bin\" BINARY\n", false},
};

void PrintTo(const PreferCase &c, std::ostream *os)
{
    *os << c.title;
}

class CuePreferTest : public ::testing::TestWithParam<PreferCase>
{
};

TEST_P(CuePreferTest, PrefersTheSheetBesideAnImage)
{
    const PreferCase &c = GetParam();
    const fs::path dir = lmtest::makeTempDir("prefer");
    std::string cuePath;
    for (const std::string &name : c.files) {
        // A name counts as a sheet by its .cue or .CUE suffix, and the size check rules out a bare
        // ".cue". The sheet gets the case's text and its path becomes the expected result.
        const bool isSheet = name.size() > 4 && (name.ends_with(".cue") || name.ends_with(".CUE"));
        testfiles::write(dir / name, isSheet ? c.sheet : "data");
        if (isSheet)
            cuePath = (dir / name).string();
    }
    const std::string rom = (dir / c.rom).string();

    EXPECT_EQ(CueSheet::preferredPath(rom), c.viaCue ? cuePath : rom) << c.title;
}

INSTANTIATE_TEST_SUITE_P(Cases, CuePreferTest, ::testing::ValuesIn(kPreferCases));

TEST(CuePrefer, EmptyRomStaysEmptyAndTheChoiceIsLogged)
{
    // An empty ROM comes back empty without any lookup in a folder.
    EXPECT_EQ(CueSheet::preferredPath(""), "");
    LogCapture log;
    const fs::path dir = lmtest::makeTempDir("prefer");
    testfiles::write(dir / "Game.bin", "data");
    testfiles::write(dir / "Game.cue", "FILE \"Game.bin\" BINARY\n");
    CueSheet::preferredPath((dir / "Game.bin").string());
    // Choosing the sheet logs exactly one line carrying the sheet's full path.
    EXPECT_EQ(log.matching("launch via cue"),
              std::vector<std::string>{"info launch via cue " + (dir / "Game.cue").string()});
}

} // namespace
