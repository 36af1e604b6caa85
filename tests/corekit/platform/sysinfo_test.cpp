// Graphics-adapter names from /sys text.
#include "corekit/platform/sysinfo.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "tempenv.h"

using namespace corekit::platform;

TEST(SysInfo, ParsesAdapterNames)
{
    EXPECT_EQ(parseDrmAdapterName("DRIVER=amdgpu\nPCI_CLASS=30000\nPCI_ID=1002:73BF\n"), "amdgpu (1002:73BF)");
    EXPECT_EQ(parseDrmAdapterName("DRIVER=simple-framebuffer\n"), "simple-framebuffer");
    EXPECT_EQ(parseDrmAdapterName("PCI_ID=1002:73BF\n"), "");
}

TEST(SysInfo, ListsCardsInOrderAndSkipsConnectors)
{
    const auto root = lmtest::makeTempDir("sys");
    const struct {
        const char *card;
        const char *uevent;
    } cards[] = {{"card10", "DRIVER=b\n"}, {"card2", "DRIVER=a\nPCI_ID=1:2\n"}, {"card2-HDMI-A-1", "DRIVER=x\n"}};
    for (const auto &c : cards) {
        const auto dir = root / "sys/class/drm" / c.card / "device";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "uevent") << c.uevent;
    }
    EXPECT_EQ(graphicsAdapterNames(root.string()), (std::vector<std::string>{"a (1:2)", "b"}));
    EXPECT_TRUE(graphicsAdapterNames((root / "missing").string()).empty());
}
