#include "corekit/sysutil.h"
#include "corekit/platform/registry.h"

#include "tempenv.h"

#include <gtest/gtest.h>

using namespace corekit;
namespace pf = corekit::platform;

TEST(SysUtil, ReadRegistryString) {
    const std::string sub = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lm";
    const std::string key = "HKEY_LOCAL_MACHINE\\" + sub;
    pf::registry().setValue(key, "Fits", pf::RegValue::fromString(std::string(254, 'x')));
    pf::registry().setValue(key, "TooLong", pf::RegValue::fromString(std::string(255, 'x')));
    pf::registry().setValue(key, "InstallLocation", pf::RegValue::fromString("D:/旧版/"));

    const struct {
        std::string subKey;
        const char *name;
        long code;
        std::string out;
        const char *stderrLine;
    } cases[] = {
        {sub, "InstallLocation", 0, "D:/旧版/", ""},
        {sub, "Fits", 0, std::string(254, 'x'), ""},
        {sub, "TooLong", 234, "old", "Failed to RegQueryValueEx.\n"},
        {sub, "Missing", 2, "old", "Failed to RegQueryValueEx.\n"},
        {sub + "\\Nope", "InstallLocation", 2, "old", "Failed to open registry key.\n"},
    };
    for (const auto &c : cases) {
        std::string out = "old";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(readRegistryString(c.subKey, c.name, out), c.code) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderrLine) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
    }
}

TEST(SysUtil, ExportRegistryKeyWaitsAndReports) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\Emu";
    pf::registry().setValue(key, "A", pf::RegValue::fromDword(1));
    const auto dir = lmtest::makeTempDir();
    EXPECT_TRUE(exportRegistryKey(key, (dir / "emu.reg").string()));
    EXPECT_TRUE(std::filesystem::file_size(dir / "emu.reg") > 0);
    std::string error;
    EXPECT_FALSE(exportRegistryKey(key + "\\None", (dir / "none.reg").string(), &error));
    EXPECT_FALSE(error.empty());
}
