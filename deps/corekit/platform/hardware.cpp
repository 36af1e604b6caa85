/*
 * Implements HardwareInfo by reading text files under a configurable root, so a test tree can
 * stand in for /. Each public getter reads again and walks a chain of sources, dropping DMI
 * fillers through isPlaceholder and ending at the machine id. instances() maps a lower-cased
 * Windows class name to one row built from those getters. Small helpers trim, change letter case,
 * filter virtual block devices and pull a property out of udev database text.
 */
#include "corekit/platform/hardware.h"

#include "corekit/platform/sysfile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace corekit::platform {

namespace fs = std::filesystem;

namespace {

// Strips only spaces, tabs, CR and LF from both ends; other whitespace such as a form feed is
// kept.
std::string trimmed(std::string s) {
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && blank(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// Only the line end: blanks around a disk serial are part of it, as the disk reports them.
std::string chomp(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Only ASCII letters change; bytes of other encodings pass through untouched.
std::string upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Block devices that are no physical disk.
bool virtualBlockDevice(const std::string &name) {
    // A name counts as virtual when it starts with one of these prefixes: "loop3", "dm-0" and
    // "sr0" match, while "sda" and "nvme0n1" do not.
    for (const char *prefix : {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd", "zd"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// The value of "E:<key>=" in a udev database entry.
std::string udevProperty(const std::string &data, const std::string &key) {
    const std::string mark = "E:" + key + "=";
    size_t pos = 0;
    while ((pos = data.find(mark, pos)) != std::string::npos) {
        // Only a match at the start of a line counts, so the mark appearing inside another line is
        // skipped and the search resumes past it.
        if (pos == 0 || data[pos - 1] == '\n') {
            const size_t start = pos + mark.size();
            // On a last line without a newline, find gives npos, and substr then takes the rest of
            // the text.
            return trimmed(data.substr(start, data.find('\n', start) - start));
        }
        pos += mark.size();
    }
    return {};
}

} // namespace

bool isPlaceholder(std::string_view value) {
    const std::string v = lower(trimmed(std::string(value)));
    if (v.empty()) return true;
    for (const char *filler : {"to be filled by o.e.m.", "not specified", "default string"})
        if (v == filler) return true;
    // True when the text is made only of '0' and '-': "0" and
    // "00000000-0000-0000-0000-000000000000" are fillers, "0A" is not.
    return v.find_first_not_of("0-") == std::string::npos;  // all zeros, also as a UUID
}

HardwareInfo::HardwareInfo(fs::path root) : m_root(std::move(root)) {}

std::string HardwareInfo::read(const std::string &relative) const {
    return readSystemFile(m_root / relative);
}

std::string HardwareInfo::dmi(const char *name) const {
    const std::string value = trimmed(read(std::string("sys/class/dmi/id/") + name));
    // Empty and filler values both come back as empty text, which the callers treat as unknown.
    return isPlaceholder(value) ? std::string() : value;
}

std::string HardwareInfo::machineId() const {
    std::string id = trimmed(read("etc/machine-id"));
    if (id.empty()) id = trimmed(read("var/lib/dbus/machine-id"));
    return id;
}

std::string HardwareInfo::biosSerial() const {
    std::string serial = dmi("product_serial");
    if (serial.empty()) serial = dmi("board_serial");
    return serial.empty() ? machineId() : serial;
}

std::string HardwareInfo::systemUuid() const {
    const std::string uuid = dmi("product_uuid");
    if (!uuid.empty()) return upper(uuid);
    const std::string id = machineId();
    // A machine id that is not exactly 32 characters, the empty one included, is returned
    // upper-cased but unshaped.
    if (id.size() != 32) return upper(id);
    // Worked: 0123456789abcdef0123456789abcdef becomes 01234567-89AB-CDEF-0123-456789ABCDEF.
    return upper(id.substr(0, 8) + "-" + id.substr(8, 4) + "-" + id.substr(12, 4) + "-" + id.substr(16, 4) + "-" +
                 id.substr(20));
}

std::string HardwareInfo::rootFsUuid() const {
    // The device of the "/" mount, then its UUID from udev data or the by-uuid links.
    std::string majMin;
    std::istringstream mounts(read("proc/self/mountinfo"));
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, dev, root, mountPoint;
        // The mountinfo fields are mount id, parent id, major:minor, root and mount point; the
        // last line with mount point "/" wins, so a later mount over / replaces earlier ones.
        fields >> id >> parent >> dev >> root >> mountPoint;
        if (mountPoint == "/") majMin = dev;
    }
    // Major 0 marks mounts without a block device behind them (overlay, tmpfs and the like), which
    // have no udev block entry to look up.
    if (majMin.empty() || majMin.rfind("0:", 0) == 0) return {};
    // udev keeps block device data in files named b<major>:<minor>, for example
    // run/udev/data/b8:1.
    std::string uuid = udevProperty(read("run/udev/data/b" + majMin), "ID_FS_UUID");
    if (!uuid.empty()) return uuid;
    std::error_code ec;
    // Fallback: each by-uuid link points at a device node such as ../../sda1. Its file name is
    // looked up in sys/class/block, and that device's major:minor is compared with the root's.
    for (fs::directory_iterator it(m_root / "dev/disk/by-uuid", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        const std::string target = fs::read_symlink(it->path(), linkError).filename().string();
        if (!linkError && trimmed(read("sys/class/block/" + target + "/dev")) == majMin)
            return it->path().filename().string();
    }
    return {};
}

std::string HardwareInfo::diskSerial() const {
    std::vector<std::string> disks;
    std::error_code ec;
    // A directory error ends the scan quietly; an entry counts as a disk only when it is not
    // virtual and has a device entry.
    for (fs::directory_iterator it(m_root / "sys/block", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code existsError;
        if (!virtualBlockDevice(name) && fs::exists(it->path() / "device", existsError)) disks.push_back(name);
    }
    // Sorting by name makes the choice independent of directory order: nvme0n1 sorts before sda,
    // and sda before sdb.
    std::sort(disks.begin(), disks.end());
    if (!disks.empty()) {
        const std::string &disk = disks.front();
        for (const std::string &file : {"sys/block/" + disk + "/serial", "sys/block/" + disk + "/device/serial"}) {
            const std::string serial = chomp(read(file));
            // The serial is returned with its blanks kept and only the line end removed; a
            // blank-only serial counts as missing.
            if (!trimmed(serial).empty()) return serial;
        }
        const std::string udev = read("run/udev/data/b" + trimmed(read("sys/block/" + disk + "/dev")));
        // The short serial is tried before the full one.
        for (const char *key : {"ID_SERIAL_SHORT", "ID_SERIAL"}) {
            const std::string serial = udevProperty(udev, key);
            if (!serial.empty()) return serial;
        }
    }
    const std::string uuid = rootFsUuid();
    return uuid.empty() ? machineId() : uuid;
}

std::string HardwareInfo::processorId() const {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Worked: edx 0x0000ABCD and eax 0x00012345 give "0000ABCD00012345".
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        char text[17];
        std::snprintf(text, sizeof text, "%08X%08X", edx, eax);
        return text;
    }
#endif
    // substr on a shorter id takes it whole, so an empty machine id gives an empty ProcessorId.
    return upper(machineId().substr(0, 16));
}

std::string HardwareInfo::processorName() const {
    std::istringstream info(read("proc/cpuinfo"));
    for (std::string line; std::getline(info, line);) {
        // The first "model name" line wins; the line is split at its first colon and the value
        // trimmed.
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos)
            return trimmed(line.substr(line.find(':') + 1));
    }
    return {};
}

bool HardwareInfo::instances(std::string_view className, std::vector<HardwareRow> &rows) const {
    struct Class {
        const char *name;
        std::vector<HardwareRow> (*rows)(const HardwareInfo &);
    };
    // Each known class yields exactly one row; the table is static, so it is built once.
    static const Class classes[] = {
        {"win32_bios", [](const HardwareInfo &h) { return std::vector<HardwareRow>{{{"SerialNumber", h.biosSerial()}}}; }},
        {"win32_computersystemproduct",
         [](const HardwareInfo &h) { return std::vector<HardwareRow>{{{"UUID", h.systemUuid()}}}; }},
        {"win32_diskdrive",
         [](const HardwareInfo &h) {
             // A single disk is reported, so its Index is always "0".
             return std::vector<HardwareRow>{{{"Index", "0"}, {"SerialNumber", h.diskSerial()}}};
         }},
        {"win32_processor",
         [](const HardwareInfo &h) {
             return std::vector<HardwareRow>{{{"ProcessorId", h.processorId()}, {"Name", h.processorName()}}};
         }},
    };
    // Lower-casing the request lets "Win32_BIOS" and "WIN32_BIOS" both match "win32_bios".
    const std::string wanted = lower(className);
    for (const Class &c : classes) {
        if (wanted == c.name) {
            // rows is overwritten only on a match; when the result is false, the caller's vector
            // stays as it was.
            rows = c.rows(*this);
            return true;
        }
    }
    return false;
}

} // namespace corekit::platform
