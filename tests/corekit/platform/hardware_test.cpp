/*
 * Checks how HardwareInfo reads identifiers from a system file tree rooted at a chosen folder. The
 * tests build fake trees in temporary folders and compare the answers. Placeholder filtering and
 * fallbacks let a usable value be found. When nothing better exists, the machine id is that
 * fallback. One check runs against the real machine.
 */
#include "corekit/platform/hardware.h"

#include "tempenv.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace corekit::platform;

namespace {

void writeFile(const fs::path &file, const std::string &text) {
    fs::create_directories(file.parent_path());
    // Creates the parent folders first, so any nested path can be written in one call.
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

TEST(Hardware, Placeholders) {
    // Repeated zeros, blanks, an empty string and common filler texts all count as placeholders.
    for (const char *filler : {"To be filled by O.E.M.", "Not Specified", "Default string", "0", "0000000",
                               "00000000-0000-0000-0000-000000000000", " ", ""})
        EXPECT_TRUE(isPlaceholder(filler)) << filler;
    for (const char *real : {"PF2ABC12", "0A", "4c4c4544-0042-3510-8052-b3c04f4e3332"})
        EXPECT_FALSE(isPlaceholder(real)) << real;
}

TEST(Hardware, DiskSerialSources) {
    const struct {
        const char *what;
        std::vector<std::pair<std::string, std::string>> files;  // path -> content ("->x": link)
        std::string serial;
    } cases[] = {
        {"sysfs serial of the first disk by name",
         {{"sys/block/sdb/device/serial", "SECOND\n"}, {"sys/block/nvme0n1/device/serial", " NV-1 \n"},
          {"sys/block/loop0/device/serial", "LOOP\n"}},
         " NV-1 "},
        {"udev data", {{"sys/block/sda/device/x", ""}, {"sys/block/sda/dev", "8:0\n"},
                       {"run/udev/data/b8:0", "S:disk/by-id/x\nE:ID_SERIAL=WDC_X_123\nE:ID_SERIAL_SHORT=123\n"}},
         "123"},
        {"root file system UUID from udev",
         {{"proc/self/mountinfo", "28 1 254:1 / / rw - ext4 /dev/vda1 rw\n"},
          {"run/udev/data/b254:1", "E:ID_FS_UUID=11-22\n"}},
         "11-22"},
        {"root file system UUID from by-uuid links",
         {{"proc/self/mountinfo", "28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"},
          {"sys/class/block/sda2/dev", "8:2\n"},
          {"dev/disk/by-uuid/aaaa-bbbb", "->../../sda2"}},
         "aaaa-bbbb"},
        {"machine id", {{"proc/self/mountinfo", "28 1 0:21 / / rw - overlay o rw\n"}}, "m1"},
    };
    for (const auto &c : cases) {
        const fs::path root = lmtest::makeTempDir("hw");
        // Every fake tree has a machine id, the last fallback.
        writeFile(root / "etc/machine-id", "m1\n");
        for (const auto &[path, content] : c.files) {
            // A content starting with "->" makes a relative symlink to the rest of the text.
            if (content.rfind("->", 0) == 0) {
                fs::create_directories((root / path).parent_path());
                fs::create_symlink(content.substr(2), root / path);
            } else {
                writeFile(root / path, content);
            }
        }
        // The first disk in name order that has a serial wins. loop0 sorts first but is passed
        // over for nvme0n1, whose value keeps its spaces and loses only the newline. Without a
        // serial file, the udev data named by the disk's major:minor number is used, taking
        // ID_SERIAL_SHORT over ID_SERIAL. The root mount found in mountinfo leads to a filesystem
        // UUID; with no device behind it, the machine id is used.
        EXPECT_EQ(HardwareInfo(root).diskSerial(), c.serial) << c.what;
    }
}

TEST(Hardware, InstancesAndThisMachine) {
    const fs::path root = lmtest::makeTempDir("hw");
    writeFile(root / "sys/class/dmi/id/product_serial", "Not Specified\n");
    writeFile(root / "sys/class/dmi/id/board_serial", "BRD1\n");
    writeFile(root / "proc/cpuinfo", "processor\t: 0\nmodel name\t: Some CPU @ 3.0GHz\n");
    std::vector<HardwareRow> rows;
    // Class names match regardless of case. The placeholder product serial gives way to the board
    // serial.
    ASSERT_TRUE(HardwareInfo(root).instances("WIN32_BIOS", rows));
    EXPECT_EQ(rows, (std::vector<HardwareRow>{{{"SerialNumber", "BRD1"}}}));
    ASSERT_TRUE(HardwareInfo(root).instances("Win32_Processor", rows));
    EXPECT_EQ(rows.at(0).at("Name"), "Some CPU @ 3.0GHz");
    EXPECT_EQ(rows.at(0).at("ProcessorId").size(), 16u);
    EXPECT_FALSE(HardwareInfo(root).instances("Win32_PNPEntity", rows));
    // Without a machine id and DMI, the BIOS serial and UUID are empty.
    EXPECT_EQ(HardwareInfo(root / "none").biosSerial(), "");
    EXPECT_EQ(HardwareInfo(root / "none").systemUuid(), "");

    const HardwareInfo here;  // this machine: every part present
    EXPECT_FALSE(here.biosSerial().empty());
    EXPECT_FALSE(here.diskSerial().empty());
    EXPECT_EQ(here.systemUuid().size(), 36u);
}

// A system file that fails mid-read (here: a folder where a file should be; in /proc, a process
// that ends while it is read) reads as empty instead of throwing out of the stream buffer.
TEST(Hardware, UnreadableFilesReadAsEmpty) {
    const fs::path root = lmtest::makeTempDir("hw");
    fs::create_directories(root / "sys/class/dmi/id/product_serial");
    fs::create_directories(root / "sys/class/dmi/id/board_serial");
    writeFile(root / "etc/machine-id", "m1\n");
    std::string serial;
    // Both DMI paths are folders, so they read as empty and the BIOS serial falls back to the
    // machine id.
    EXPECT_NO_THROW(serial = HardwareInfo(root).biosSerial());
    EXPECT_EQ(serial, "m1");
}
