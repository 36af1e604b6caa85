// The local-game folders of every platform below RomPath.
#include "tempenv.h"
#include "utils/appconfig.h"
#include "utils/lmutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// createLocalGameDirs makes RomPath/LocalGame with one folder per platform; sorted, the 18 names
// compare as one list.
TEST(LocalGameDirs, OneFolderPerPlatform)
{
    const fs::path root = lmtest::makeTempDir("roms");
    AppConfig settings((root / "lumora.cfg").string());
    settings.RomPath = (root / "Games").string();
    appConfig = &settings;

    EXPECT_TRUE(LmUtil::createLocalGameDirs());
    std::vector<std::string> made;
    for (const auto &entry : fs::directory_iterator(root / "Games" / "LocalGame"))
        made.push_back(entry.path().filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"ARCADE", "DC", "FC", "GBA", "GBC", "MAME", "MAMEPlus", "MD", "N64",
                                              "NDS", "PC", "PCE", "PS", "PS2", "PSP", "SFC", "WII", "WSC"}));

    // A game folder below a file cannot be made.
    std::ofstream(root / "file") << "x";
    // RomPath below a regular file cannot be created, so the call must report false.
    settings.RomPath = (root / "file" / "Games").string();
    EXPECT_FALSE(LmUtil::createLocalGameDirs());
    // appConfig points at the local settings, so it is cleared before they go out of scope.
    appConfig = nullptr;
}

} // namespace
