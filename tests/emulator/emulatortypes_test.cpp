/*
 * Checks the table from platform id to type name, and getEmulatorDir's data/Emulator/<type>/<name>
 * layout. An unknown id, or a name that is not one plain folder name, gives an empty string.
 */
#include "emulator/emulatorutil.h"

#include "tempenv.h"
#include "utils/apppaths.h"

#include <gtest/gtest.h>

namespace {

TEST(EmulatorTypes, TypeNamesOfEveryPlatform)
{
    const std::pair<int, const char *> known[] = {
        {0, "全部机种"}, {119, "PS"},  {120, "GBA"}, {121, "SFC"},    {122, "MD"},  {123, "MAME"}, {124, "GBC"},
        {125, "FC"},     {126, "ARCADE"}, {127, "NDS"}, {129, "PSP"}, {130, "N64"}, {131, "WSC"},  {133, "DC"},
        {138, "PC"},     {140, "WII"}, {142, "PS2"}, {146, "MAMEPLUS"}, {148, "PCE"},
    };
    for (const auto &[id, name] : known)
        EXPECT_EQ(EmulatorUtil::getTypeName(id), name) << id;
    // Ids with no entry, including an emulator id such as 1260001, give an empty name.
    for (const int unknown : {128, -1, 1, 149, 1260001})
        EXPECT_EQ(EmulatorUtil::getTypeName(unknown), "") << unknown;
}

TEST(EmulatorTypes, InstallFolderIsBelowTheDataFolder)
{
    const std::string data = lmtest::makeTempDir("data").string();
    setDataFolderPaths(data);
    EXPECT_EQ(EmulatorUtil::getEmulatorDir(146, "X"), data + "/Emulator/MAMEPLUS/X");
    EXPECT_EQ(EmulatorUtil::getEmulatorDir(119, "Duck Station 模拟器"), data + "/Emulator/PS/Duck Station 模拟器");
    // 128 has no type name, so no folder is built.
    EXPECT_EQ(EmulatorUtil::getEmulatorDir(128, "X"), "");
}

TEST(EmulatorTypes, OnlyAPlainNameBecomesAnInstallFolder)
{
    setDataFolderPaths(lmtest::makeTempDir("data").string());
    for (const char *name : {"", ".", "..", "a/b", "a\\b", "../x", "/etc", "a\nb", "a\tb"})
        EXPECT_EQ(EmulatorUtil::getEmulatorDir(119, name), "") << name;
    // A leading double dot on its own is not a parent reference, so this name is accepted.
    EXPECT_NE(EmulatorUtil::getEmulatorDir(119, "..a"), "");
}

} // namespace
