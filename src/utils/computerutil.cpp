/*
 * Derives a 16-character device id from four hardware values and caches the first non-empty result
 * for the process. getDeviceId3 calls computeDeviceId3 under the lock only while the cache is
 * empty, so an empty (failed) result is retried on the next call. BIOS serial and system UUID are
 * queried on every computation, while disk serial and processor id are queried only when the
 * caller passes none. The values go to the log only in enciphered form.
 */
#include "utils/computerutil.h"

#include "corekit/aesutil.h"
#include "corekit/md5.h"
#include "corekit/stringutil.h"
#include "corekit/sysutil.h"
#include "utils/buildinfo.h"

#include <mutex>
#include <spdlog/spdlog.h>

namespace {

std::mutex g_cacheMutex;
std::string g_cachedId;

// One hardware value: its log tag, the width it is left-padded to, and its query status, where any
// nonzero status fails the whole id.
struct Part
{
    const char *tag;
    size_t width;
    std::string value;
    long status = 0;
};

// Identity log lines hold hardware serials: they go to the log enciphered, never in plain.
std::string sealed(const std::string &line)
{
    return "A-" + corekit::aesEncryptHex(line, cipherKey);
}

} // namespace

std::string ComputerUtil::getDeviceId3(const std::string &diskSerial, const std::string &cpuId)
{
    std::lock_guard lock(g_cacheMutex);
    // The arguments matter only until a computation succeeds; after that, every call returns the
    // cache whatever it passes.
    if (g_cachedId.empty())
        g_cachedId = computeDeviceId3(diskSerial, cpuId);
    return g_cachedId;
}

void ComputerUtil::clearCacheForTesting()
{
    std::lock_guard lock(g_cacheMutex);
    g_cachedId.clear();
}

std::string ComputerUtil::computeDeviceId3(const std::string &diskSerial, const std::string &cpuId)
{
    Part parts[] = {{"F", 8, {}}, {"A", 4, diskSerial}, {"B", 4, cpuId}, {"E", 13, {}}};
    parts[0].status = corekit::queryBiosSerial(parts[0].value);
    if (parts[1].value.empty())
        parts[1].status = corekit::queryDiskSerial(parts[1].value);
    if (parts[2].value.empty())
        parts[2].status = corekit::queryCpuId(parts[2].value);
    parts[3].status = corekit::querySystemUuid(parts[3].value);

    for (Part &part : parts) {
        part.value = corekit::toUpper(part.value);
        if (part.status != 0) {
            SPDLOG_ERROR("failed to obtain device information. ps: {}, ns: {}", part.tag,
                         static_cast<std::int32_t>(part.status));
            return {};
        }
        if (part.value.empty()) {
            SPDLOG_ERROR("failed to obtain device information. ps: {}, vs: 0", part.tag);
            return {};
        }
        // Pads with leading '0', so a disk serial "7F" with width 4 becomes "007F". Longer values
        // are cut by the substr calls below.
        if (part.value.size() < part.width)
            part.value.insert(0, part.width - part.value.size(), '0');
    }
    const std::string &uuid = parts[3].value;
    // After padding the UUID has at least 13 characters, so size()-12 stays in range. The joined
    // text is 8+4+4+12 = 28 characters.
    const std::string joined = parts[0].value.substr(0, 8) + parts[1].value.substr(0, 4) +
                               parts[2].value.substr(0, 4) + uuid.substr(uuid.size() - 12);
    SPDLOG_INFO(sealed(fmt::format("machineGuid:{}, diskDriveSn:{}, cpuId:{}, smBoisUuid:{}", parts[0].value,
                                   parts[1].value, parts[2].value, parts[3].value)));
    SPDLOG_INFO(sealed(fmt::format("generate deviceId:{}", joined)));

    const std::string md5 = corekit::toUpper(corekit::Md5(joined).hexDigest());
    if (md5.size() != 32)
        return {};
    // Keeps the middle 16 hex digits of the 32-digit upper-case digest, characters 8 through 23.
    const std::string id = md5.substr(8, 16);
    SPDLOG_INFO(sealed(fmt::format("md5_32 {}, md5_16 {}", md5, id)));
    return id;
}
