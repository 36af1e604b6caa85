#include "corekit/sysutil.h"

#include "tempenv.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace corekit;
namespace fs = std::filesystem;

TEST(Wmi, QueriesOverHardwareTree)
{
    const fs::path root = lmtest::makeTempDir("hw");
    fs::create_directories(root / "etc");
    std::ofstream(root / "etc/machine-id") << "00112233445566778899aabbccddeeff\n";
    WmiClient::setDefaultRoot(root);

    std::vector<WmiRow> rows;
    EXPECT_EQ(wmiQuery(rows, "Win32_BIOS", {}), kWmiInvalidArg);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(wmiQuery(rows, "Win32_Nothing", {"X"}), kWmiInvalidClass);

    std::string out = "old";
    EXPECT_EQ(wmiQueryValue("SerialNumber", "Win32_DiskDrive", out, "index = 1"), 0);
    EXPECT_EQ(out, "old");  // no row: status 0, output untouched
    EXPECT_EQ(queryDiskSerial(out), 0);
    EXPECT_EQ(out, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(querySystemUuid(out), 0);
    EXPECT_EQ(out, "00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(queryCpuId(out), 0);
    EXPECT_EQ(out.size(), 16u);

    WmiClient client;
    EXPECT_EQ(client.execQuery("SELECT UUID FROM Win32_ComputerSystemProduct"), kWmiNotConnected);
    ASSERT_EQ(client.connect(), 0);
    EXPECT_EQ(client.execQuery("SELEC UUID"), kWmiInvalidQuery);

    WmiClient::setDefaultRoot(root / "missing");
    out = "old";
    EXPECT_EQ(queryBiosSerial(out), kWmiInvalidNamespace);
    EXPECT_EQ(out, "old");
    WmiClient::setDefaultRoot("/");
}
