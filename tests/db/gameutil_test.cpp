// GameUtil's file rules: ROM extensions, launchable files, file lists, download names.
#include "db/gameutil.h"
#include "tempenv.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Creates missing parent folders, then writes the four bytes "data" so the file exists and is not
// empty.
void touch(const fs::path &path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "data";
}

// Reduces each returned path to its file name, so cases compare without the temporary folder's
// path.
std::vector<std::string> fileNames(std::vector<std::string> paths)
{
    for (auto &p : paths)
        p = fs::path(p).filename().string();
    return paths;
}

struct GameFilesCase {
    const char *name;
    int32_t emuType;
    // Relative paths are created under the game folder; a "../" entry puts the file beside the
    // folder so the listed-name cases can point outside it.
    std::vector<std::string> files;  // made in the game folder ("../x" lands beside it)
    std::vector<std::string> listed; // the row's filenames
    std::vector<std::string> expected;
    // Set false for cases where two results may come back in either order; both sides are then
    // sorted before comparing.
    bool ordered = true; // false: the order among the results is not fixed
};

class GameFilesTest : public ::testing::TestWithParam<GameFilesCase> {};

TEST_P(GameFilesTest, LaunchableFiles)
{
    const auto &c = GetParam();
    const fs::path folder = lmtest::makeTempDir("g") / "game";
    fs::create_directories(folder);
    for (const auto &f : c.files)
        touch(folder / f);
    db::Game game;
    // The id and platform are fixed per case; save_menu points at the folder just filled, and
    // filenames holds the row's listed names.
    game.id = 1000001;
    game.emu_type = c.emuType;
    game.save_menu = folder.string();
    game.filenames = c.listed;
    auto got = fileNames(GameUtil::getGameFiles(game));
    auto expected = c.expected;
    if (!c.ordered) {
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(got, expected);
}

// Extensions match in any case; a name without a dot or ending in one never matches; 123 takes
// only ZIP and 119 no ZIP. Type 138 puts batch files before executables, with run.bat replacing
// the executable and FlashPlayer.exe beside a movie winning. A listed name wins when it exists,
// matched in any case, but listed names that leave the folder or are absolute are ignored and the
// folder is scanned instead. A folder named like a ROM is not a file.
const GameFilesCase kGameFilesCases[] = {
    {"IsoInAnyCaseOnPs", 119, {"GAME.Iso"}, {}, {"GAME.Iso"}},
    {"NoExtensionNever", 119, {"game", "GAME."}, {}, {}},
    {"ZipOnlyPlatform", 123, {"a.ZIP", "b.iso"}, {}, {"a.ZIP"}},
    {"ZipNotOnPs", 119, {"a.zip"}, {}, {}},
    {"ImageWithCueSheet", 119, {"g.bin", "g.cue"}, {}, {"g.bin"}},
    {"RunBatBeforeGameExe", 138, {"Game.exe", "run.bat"}, {}, {"run.bat"}},
    {"TwoExecutablesBothStay", 138, {"Game.exe", "Setup.exe"}, {}, {"Game.exe", "Setup.exe"}, false},
    {"OtherBatchFilesBeforeExe", 138, {"Game.exe", "go.bat"}, {}, {"go.bat", "Game.exe"}},
    {"FlashPlayerWithMovie", 138, {"FlashPlayer.exe", "run.bat", "movie.swf"}, {}, {"FlashPlayer.exe"}},
    {"ListedNameWins", 119, {"a.iso", "b.iso"}, {"b.iso"}, {"b.iso"}},
    {"ListedNameInAnyCase", 119, {"Disc.ISO"}, {"disc.iso"}, {"Disc.ISO"}},
    {"ListedNameOutsideIgnored", 119, {"a.iso", "../outside.iso"}, {"../outside.iso"}, {"a.iso"}},
    {"ListedAbsoluteIgnored", 119, {"a.iso"}, {"/etc/passwd.iso"}, {"a.iso"}},
    {"FolderIsNoFile", 119, {"sub.iso/x"}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Db, GameFilesTest, ::testing::ValuesIn(kGameFilesCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GameUtil, TablesAndDownloadNames)
{
    // The table has 19 entries; 0 maps to "ALLEMULATOR" and an unknown type such as 999 to an
    // empty name.
    EXPECT_EQ(GameUtil::platformFolderTable().size(), 19u);
    EXPECT_EQ(GameUtil::platformFolderName(146), "MAMEPlus");
    EXPECT_EQ(GameUtil::platformFolderName(0), "ALLEMULATOR");
    EXPECT_EQ(GameUtil::platformFolderName(999), "");
    // Extensions come back in upper case, and 131 lists three of them.
    EXPECT_EQ(GameUtil::getRomExtensions(126), std::vector<std::string>{"ZIP"});
    EXPECT_EQ(GameUtil::getRomExtensions(131), (std::vector<std::string>{"WS", "WSC", "ZIP"}));

    // Type 119 always downloads as "<id>.zip" whatever the stored name; 126 and 146 keep theirs.
    // An empty name, "..", a path, a backslash, a newline or an embedded NUL (kept by the explicit
    // length of 7) falls back to "<id>.zip".
    const struct {
        int64_t id;
        int32_t emuType;
        std::string filename;
        const char *expected;
    } names[] = {
        {987, 119, "pack.7z", "987.zip"},
        {5, 126, "Game Pack.7z", "Game Pack.7z"},
        {5, 146, "kof98.zip", "kof98.zip"},
        {5, 123, "", "5.zip"},
        {5, 123, "..", "5.zip"},
        {5, 123, "../x.zip", "5.zip"},
        {5, 123, "a\\b.zip", "5.zip"},
        {5, 123, "a\nb.zip", "5.zip"},
        {5, 123, std::string("a\0b.zip", 7), "5.zip"},
    };
    for (const auto &n : names) {
        db::Game g;
        g.id = n.id;
        g.emu_type = n.emuType;
        g.filename = n.filename;
        EXPECT_EQ(GameUtil::getDownloadFileName(g), n.expected) << n.filename;
    }
}

TEST(GameUtil, FillGameNames)
{
    // A ring buffer of eight lines with pattern "%l %v" lets the test read the last message
    // starting with its level name.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    sink->set_pattern("%l %v");
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));

    const fs::path folder = lmtest::makeTempDir("fill");
    db::Game game;
    game.id = 7;
    game.emu_type = 119;
    game.save_menu = folder.string();
    // An empty folder gives false and logs one warning line that names the folder.
    EXPECT_FALSE(GameUtil::fillGameNames(game)); // empty folder
    ASSERT_EQ(sink->last_formatted().size(), 1u);
    EXPECT_EQ(
        sink->last_formatted()[0].rfind("warning fillGameNames. menu " + folder.string() + " is empty", 0),
        0u);

    touch(folder / "readme.txt");
    // A folder with files but no ROM still counts as filled: the result is true with an empty
    // list.
    EXPECT_TRUE(GameUtil::fillGameNames(game)); // files, but none matches
    EXPECT_TRUE(game.filenames.empty());

    touch(folder / "Game.ISO");
    db::Game noId = game;
    noId.id = 0;
    // Copied with id 0, the same folder gives false, so a game without an id gets no names.
    EXPECT_FALSE(GameUtil::fillGameNames(noId));
    EXPECT_TRUE(GameUtil::fillGameNames(game));
    EXPECT_EQ(game.filenames, std::vector<std::string>{"Game.ISO"});
    // A game whose list is already filled is left alone: false, and the list keeps its one name.
    EXPECT_FALSE(GameUtil::fillGameNames(game)); // already has names
    EXPECT_EQ(game.filenames.size(), 1u);
}

} // namespace
