/*
 * Thin wrappers that carry the program's registry, process and hardware queries to the platform
 * layer and to WmiClient. wmiQuery builds the WQL text from a property list, runs it on a client
 * of its own and collects the rows. wmiQueryValue narrows that to one property of the first row,
 * and the four device-identity queries are fixed calls of wmiQueryValue.
 */
#include "corekit/sysutil.h"

#include "corekit/platform/processlist.h"
#include "corekit/platform/registry.h"

#include <iostream>

namespace corekit {

namespace {
// Room the value may take, its final zero included: 255 UTF-16 characters.
constexpr size_t kValueBufferBytes = 510;
} // namespace

long readRegistryString(const std::string &subKey, const std::string &valueName, std::string &out) {
    using namespace platform;
    // The sub key is always read under HKEY_LOCAL_MACHINE; callers pass only the path below it.
    const std::string key = "HKEY_LOCAL_MACHINE\\" + subKey;
    // Testing the key first reports a missing key as not found before any value is read.
    if (!registry().keyExists(key, RegView::Bits64)) {
        std::cerr << "Failed to open registry key." << std::endl;
        return kRegNotFound;
    }
    RegValue value;
    long rc = registry().getValue(key, valueName, value, RegView::Bits64);
    // A value whose raw data is longer than the 510-byte room is refused as too long even though
    // it was read, so out never gets more than that room holds.
    if (rc == kRegSuccess && value.data.size() > kValueBufferBytes) rc = kRegMoreData;
    if (rc != kRegSuccess) {
        std::cerr << "Failed to RegQueryValueEx." << std::endl;
        return rc;
    }
    out = value.toString();
    return kRegSuccess;
}

bool exportRegistryKey(const std::string &key, const std::string &file, std::string *error) {
    return platform::registry().exportKey(key, file, error);
}

bool killProcessByName(const std::string &name, const std::filesystem::path &insideFolder) {
    return platform::killProcessesByName(name, insideFolder);
}

long wmiQuery(std::vector<WmiRow> &rows, const std::string &className, const std::vector<std::string> &properties,
              const std::string &condition) {
    if (properties.empty()) return kWmiInvalidArg;
    WmiClient client;
    long status = client.connect();
    if (status != kWmiOk) return status;
    std::string query = "SELECT ";
    // Properties are joined with ", ": {"UUID", "Name"} becomes "SELECT UUID, Name".
    for (size_t i = 0; i < properties.size(); ++i) query += (i ? ", " : "") + properties[i];
    query += " FROM " + className;
    // The condition goes in as given, without quoting; WmiClient's parser accepts only a single
    // "prop = value" form.
    if (!condition.empty()) query += " WHERE " + condition;
    status = client.execQuery(query);
    if (status != kWmiOk) return status;
    // Each call to next copies one row out; the loop stops when the client has none left.
    for (WmiRow row; client.next(row);) rows.push_back(row);
    client.release();
    return kWmiOk;
}

long wmiQueryValue(const std::string &property, const std::string &className, std::string &out,
                   const std::string &condition) {
    std::vector<WmiRow> rows;
    const long status = wmiQuery(rows, className, {property}, condition);
    if (status == kWmiOk && !rows.empty() && !rows.front().empty()) {
        const auto it = rows.front().find(property);
        // Cuts the value at its first zero byte; when there is none, find gives npos and substr
        // keeps the whole value.
        if (it != rows.front().end()) out = it->second.substr(0, it->second.find('\0'));
    }
    return status;
}

long queryDiskSerial(std::string &out) {
    // WmiClient compares this condition as case-insensitive text, so it matches the instance whose
    // index property reads exactly "0".
    return wmiQueryValue("SerialNumber", "Win32_DiskDrive", out, "index = 0");
}

long queryCpuId(std::string &out) {
    return wmiQueryValue("ProcessorId", "Win32_Processor", out);
}

long querySystemUuid(std::string &out) {
    return wmiQueryValue("UUID", "Win32_ComputerSystemProduct", out);
}

long queryBiosSerial(std::string &out) {
    return wmiQueryValue("SerialNumber", "Win32_BIOS", out);
}

} // namespace corekit
