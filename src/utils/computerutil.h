#pragma once
// The identity of the machine the program runs on: 16 upper-case hexadecimal characters derived
// from the BIOS serial number, the first disk's serial number, the processor id and the system
// UUID (through the hardware queries of corekit/sysutil.h).
// Any thread may call getDeviceId3; the first success is cached for the whole run under a lock,
// and a failure is tried again at the next call.

#include <string>

class ComputerUtil
{
public:
    // The cached identity, computed on the first call that succeeds. diskSerial and cpuId are the
    // values the settings file caches; each is queried only when empty. Empty on failure (one
    // error line names the part).
    static std::string getDeviceId3(const std::string &diskSerial, const std::string &cpuId);

    // One computation, without the cache (getDeviceId3 uses it; tests call it directly).
    static std::string computeDeviceId3(const std::string &diskSerial, const std::string &cpuId);

    // Forgets the cached identity, so the next getDeviceId3 computes it again.
    static void clearCacheForTesting();
};
