#pragma once
// A query connection to the machine's hardware facts, in the shape of a WMI client: connect,
// run one WQL query ("SELECT p1, p2 FROM Class [WHERE prop = value]"), fetch its rows. The facts
// come from the platform layer's HardwareInfo. Failures are status codes, never exceptions.
// One client belongs to the query that made it; its lock orders work inside that client only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corekit {

namespace platform {
class HardwareInfo;
}

using WmiRow = std::map<std::string, std::string>;

// Status codes as the callers of WMI know them (signed 32-bit HRESULT values).
constexpr long kWmiOk = 0;
constexpr long kWmiInvalidArg = static_cast<std::int32_t>(0x80070057u);
constexpr long kWmiInvalidNamespace = static_cast<std::int32_t>(0x8004100Eu);
constexpr long kWmiInvalidClass = static_cast<std::int32_t>(0x80041010u);
constexpr long kWmiInvalidQuery = static_cast<std::int32_t>(0x80041017u);
constexpr long kWmiNotConnected = static_cast<std::int32_t>(0x80041028u);

class WmiClient {
public:
    WmiClient();
    ~WmiClient();
    WmiClient(const WmiClient &) = delete;
    WmiClient &operator=(const WmiClient &) = delete;

    // Opens the hardware provider over the default root; kWmiInvalidNamespace when it is no
    // folder.
    long connect();
    // Runs a query; the rows stay in the client for next(). kWmiNotConnected before connect().
    long execQuery(const std::string &wql);
    // The next row of the last query (only the selected properties); false at the end.
    bool next(WmiRow &row);
    void release();

    // The root folder of the hardware facts for every new client ("/" by default; tests point it
    // at a fake tree). Set before queries run.
    static void setDefaultRoot(const std::filesystem::path &root);

private:
    std::mutex m_mutex;
    std::unique_ptr<platform::HardwareInfo> m_services;
    std::vector<WmiRow> m_rows;
    size_t m_next = 0;
};

} // namespace corekit
