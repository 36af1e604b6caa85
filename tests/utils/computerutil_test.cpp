/*
 * Tests the device id built from a fake hardware tree that WmiClient reads under a temporary root.
 * The machine id, disk serial, DMI product or board serial, CPU id and product UUID are cut and
 * padded into one joined string. Its MD5 is logged, and the middle 16 hex digits of that MD5 are
 * the id. Log output goes to a sink that deciphers the encrypted lines. getDeviceId3 caches a
 * success, and the cache is cleared before each test. computeDeviceId3 queries and logs three
 * lines on every call, and AppUtil2::getDeviceId saves the disk and CPU parts into the settings.
 */
#include "utils/computerutil.h"

#include "corekit/sysutil.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"

#include "corekit/aesutil.h"
#include "corekit/wmiclient.h"
#include "utils/buildinfo.h"

#include "tempenv.h"

#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace fs = std::filesystem;

namespace {

// Collects the log lines, the identity lines deciphered.
class LineSink : public spdlog::sinks::base_sink<std::mutex>
{
public:
    std::vector<std::string> lines;

protected:
    // Lines starting "A-" carry hex cipher text; after deciphering, the text is cut at the first
    // NUL, which drops the padding.
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        std::string text(msg.payload.data(), msg.payload.size());
        if (text.rfind("A-", 0) == 0) {
            text = corekit::aesDecryptHex(text.substr(2), cipherKey);
            text = text.substr(0, text.find('\0'));
        }
        lines.push_back(text);
    }
    void flush_() override {}
};

void writeFile(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

struct DeviceIdTest : ::testing::Test
{
    fs::path root = lmtest::makeTempDir("hw");
    std::shared_ptr<LineSink> sink = std::make_shared<LineSink>();

    void SetUp() override
    {
        // The cache is static, so it is cleared before each test, or an id from an earlier test
        // would be returned without a query.
        ComputerUtil::clearCacheForTesting();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
        spdlog::set_level(spdlog::level::info);
        corekit::WmiClient::setDefaultRoot(root);
        writeFile(root / "etc/machine-id", "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
        fs::create_directories(root / "sys/block/sda/device");
        writeFile(root / "sys/block/sda/device/serial", "  WD-123\n");
        writeFile(root / "sys/class/dmi/id/product_uuid", "4c4c4544-0042-3510-8052-b3c04f4e3332\n");
    }
    // Points WmiClient back at the real root so later tests read the real hardware.
    void TearDown() override { corekit::WmiClient::setDefaultRoot("/"); }
};

} // namespace

TEST_F(DeviceIdTest, FakeTreeGivesIdentityComputedByHand)
{
    writeFile(root / "sys/class/dmi/id/product_serial", "abc\n");
    // md5("00000ABC  WDBFEBB3C04F4E3332") = b592ec138dc00115806569abe5515926
    EXPECT_EQ(ComputerUtil::getDeviceId3("", "bfebfbff000906ea"), "8DC00115806569AB");
    ASSERT_EQ(sink->lines.size(), 3u);
    EXPECT_EQ(sink->lines[0], "machineGuid:00000ABC, diskDriveSn:  WD-123, cpuId:BFEBFBFF000906EA, "
                              "smBoisUuid:4C4C4544-0042-3510-8052-B3C04F4E3332");
    EXPECT_EQ(sink->lines[1], "generate deviceId:00000ABC  WDBFEBB3C04F4E3332");
    EXPECT_EQ(sink->lines[2], "md5_32 B592EC138DC00115806569ABE5515926, md5_16 8DC00115806569AB");

    // The second call comes from the cache: no query, no log line, even with the tree gone.
    fs::remove_all(root);
    EXPECT_EQ(ComputerUtil::getDeviceId3("", ""), "8DC00115806569AB");
    EXPECT_EQ(sink->lines.size(), 3u);
}

TEST_F(DeviceIdTest, PartsArePaddedCutAndFallBack)
{
    const struct {
        const char *productSerial;  // nullptr: no file
        const char *boardSerial;
        const char *disk;           // given disk serial
        const char *joined;
    } cases[] = {
        {"XYZ", nullptr, "D1", "00000XYZ00D1CPU1B3C04F4E3332"},
        {"ABCDEFGHIJKLMNOPQRST", nullptr, "  disk", "ABCDEFGH  DICPU1B3C04F4E3332"},
        {"To be filled by O.E.M.", "BOARD-77", "D", "BOARD-77000DCPU1B3C04F4E3332"},
        {"0000000000", "Default string", "D", "3D1219C7000DCPU1B3C04F4E3332"},  // machine id
        {nullptr, nullptr, "D", "3D1219C7000DCPU1B3C04F4E3332"},
    };
    for (const auto &c : cases) {
        fs::remove_all(root / "sys/class/dmi/id");
        if (c.productSerial) writeFile(root / "sys/class/dmi/id/product_serial", c.productSerial);
        if (c.boardSerial) writeFile(root / "sys/class/dmi/id/board_serial", c.boardSerial);
        writeFile(root / "sys/class/dmi/id/product_uuid", "4c4c4544-0042-3510-8052-b3c04f4e3332\n");
        sink->lines.clear();
        const std::string id = ComputerUtil::computeDeviceId3(c.disk, "cpu1");
        EXPECT_EQ(id.size(), 16u) << c.joined;
        ASSERT_EQ(sink->lines.size(), 3u) << c.joined;
        EXPECT_EQ(sink->lines[1], std::string("generate deviceId:") + c.joined);
    }
}

TEST_F(DeviceIdTest, WithoutDmiUsesMachineIdShapes)
{
    // Without DMI, an empty disk serial is replaced by the machine id, and the UUID part is the
    // machine id set in UUID form.
    fs::remove_all(root / "sys");
    sink->lines.clear();
    EXPECT_EQ(ComputerUtil::computeDeviceId3("", "cpu1").size(), 16u);
    ASSERT_EQ(sink->lines.size(), 3u);
    EXPECT_EQ(sink->lines[0], "machineGuid:3D1219C7C4C5404AAA1F6D2A48ADFDA4, diskDriveSn:3D1219C7C4C5404AAA1F6D2A48ADFDA4, "
                              "cpuId:CPU1, smBoisUuid:3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4");
}

TEST_F(DeviceIdTest, FailuresGiveEmptyAndOneLine)
{
    fs::remove_all(root);
    fs::create_directories(root);  // no machine id, no DMI: the BIOS part is empty
    // Failures return "" and log a single line instead of three.
    EXPECT_EQ(ComputerUtil::getDeviceId3("D", "C"), "");
    EXPECT_EQ(sink->lines, std::vector<std::string>{"failed to obtain device information. ps: F, vs: 0"});

    // The provider cannot be reached: a status, not an exception; the cache stays empty.
    corekit::WmiClient::setDefaultRoot(root / "missing");
    sink->lines.clear();
    EXPECT_EQ(ComputerUtil::getDeviceId3("D", "C"), "");
    EXPECT_EQ(sink->lines,
              std::vector<std::string>{"failed to obtain device information. ps: F, ns: -2147217394"});

    // An empty processor id from the provider names part B.
    corekit::WmiClient::setDefaultRoot(root);
    writeFile(root / "etc/machine-id", "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    sink->lines.clear();
    EXPECT_EQ(ComputerUtil::getDeviceId3("D", "C").size(), 16u);  // then a success is cached
}

// On the real machine, two computations must give the same 16 upper-case hex digits.
TEST(DeviceIdThisMachine, StableAndNonEmpty)
{
    const std::string first = ComputerUtil::computeDeviceId3("", "");
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(ComputerUtil::computeDeviceId3("", ""), first);
}

TEST_F(DeviceIdTest, AppUtil2CachesQueriedPartsInTheSettings)
{
    const fs::path cfgFile = lmtest::makeTempDir("cfg") / "lumora.cfg";
    // DiskCpuId is stored encrypted with the same key, so getDeviceId takes "CPU1" from the
    // settings. The disk serial is queried, and both parts are written back to the file.
    std::ofstream(cfgFile) << "[Set]\nDiskCpuId=" << corekit::aesEncryptHex("CPU1", cipherKey) << "\n";
    AppConfig cfg(cfgFile.string());
    // The global settings pointer is set for AppUtil2 and reset at the end, since cfg dies with
    // the test.
    appConfig = &cfg;
    std::string serial;
    corekit::queryDiskSerial(serial);
    ASSERT_FALSE(serial.empty());

    EXPECT_EQ(AppUtil2::getDeviceId(), ComputerUtil::computeDeviceId3(serial, "CPU1"));
    const AppSettings saved = AppConfig(cfgFile.string()).snapshot();
    EXPECT_EQ(saved.DiskDriveSN, serial);
    EXPECT_EQ(saved.DiskCpuId, "CPU1");
    appConfig = nullptr;
}
