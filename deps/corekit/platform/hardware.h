#pragma once
// Hardware facts for the device identity and system information, read from /sys/class/dmi/id,
// /sys/block, udev data, /proc, CPUID and /etc/machine-id, in the shape of the Windows
// management classes the program asks for (Win32_BIOS, Win32_DiskDrive, Win32_Processor,
// Win32_ComputerSystemProduct). Every fact falls back to /etc/machine-id where the machine
// (a VM, a container) does not tell it, so the identity is empty only without a machine id.
// Stateless: each call reads the files again; any thread. The root lets tests use a fake tree.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corekit::platform {

// One instance of a class: property name -> value text.
using HardwareRow = std::map<std::string, std::string>;

class HardwareInfo {
public:
    explicit HardwareInfo(std::filesystem::path root = "/");

    // The instances of a class (names as the Windows classes spell them, letter case ignored);
    // false for a class this provider does not know.
    bool instances(std::string_view className, std::vector<HardwareRow> &rows) const;

    // DMI product serial, else board serial, when readable and not a placeholder; else machine id.
    std::string biosSerial() const;
    // DMI product UUID, else the machine id shaped 8-4-4-4-12; upper case.
    std::string systemUuid() const;
    // The first real disk's serial, else the root file system's UUID, else the machine id.
    std::string diskSerial() const;
    // CPUID leaf 1: EDX then EAX as 16 upper-case hexadecimal characters (off x86: the first 16
    // characters of the machine id, upper case).
    std::string processorId() const;
    // "model name" of /proc/cpuinfo.
    std::string processorName() const;
    // /etc/machine-id (else /var/lib/dbus/machine-id), trimmed; empty when neither is readable.
    std::string machineId() const;

private:
    std::string read(const std::string &relative) const;
    std::string dmi(const char *name) const;
    std::string rootFsUuid() const;

    std::filesystem::path m_root;
};

// Whether a DMI text is one of the fillers boards carry in place of a real value.
bool isPlaceholder(std::string_view value);

} // namespace corekit::platform
