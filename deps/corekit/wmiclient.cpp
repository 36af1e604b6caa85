/*
 * Answers WQL-shaped queries from the platform layer's HardwareInfo. connect opens a provider over
 * a root folder shared by all clients, execQuery parses one SELECT with an optional single
 * equality WHERE, then filters and projects the provider's instances into rows kept in the client.
 * next hands those rows out one at a time until release drops the provider and the rows. The
 * client's own mutex guards provider, rows and cursor; the global mutex guards only the default
 * root.
 */
#include "corekit/wmiclient.h"

#include "corekit/platform/hardware.h"

#include <regex>

namespace corekit {

namespace fs = std::filesystem;

namespace {

std::mutex g_rootMutex;
// Each client reads this under g_rootMutex when it connects, so a change affects only connections
// made afterwards.
fs::path g_root = "/";

std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trim(const std::string &s) {
    const size_t a = s.find_first_not_of(" \t");
    const size_t b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The row's value of a property, whatever the letter case of its name; nullptr when absent.
const std::string *property(const WmiRow &row, const std::string &name) {
    // Both names are lower-cased at each comparison, and the first matching key in the map's order
    // wins.
    for (const auto &[key, value] : row)
        if (lower(key) == lower(name)) return &value;
    return nullptr;
}

} // namespace

WmiClient::WmiClient() = default;
WmiClient::~WmiClient() = default;

void WmiClient::setDefaultRoot(const fs::path &root) {
    std::lock_guard lock(g_rootMutex);
    g_root = root;
}

long WmiClient::connect() {
    fs::path root;
    {
        std::lock_guard lock(g_rootMutex);
        // The root is copied under the global lock and checked after it is released, so a
        // concurrent setDefaultRoot cannot change the path in use.
        root = g_root;
    }
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return kWmiInvalidNamespace;
    std::lock_guard lock(m_mutex);
    m_services = std::make_unique<platform::HardwareInfo>(root);
    return kWmiOk;
}

long WmiClient::execQuery(const std::string &wql) {
    std::lock_guard lock(m_mutex);
    if (!m_services) return kWmiNotConnected;
    // Group 1 is the select list (lazy, so it stops before " FROM "), group 2 the class name, and
    // groups 3 and 4 the optional WHERE property and value; the keywords match in any letter case.
    static const std::regex query(R"(^\s*SELECT\s+(.+?)\s+FROM\s+(\w+)(?:\s+WHERE\s+(\w+)\s*=\s*(.+?))?\s*$)",
                                  std::regex::icase);
    std::smatch m;
    if (!std::regex_match(wql, m, query)) return kWmiInvalidQuery;
    std::vector<std::string> selected;
    const std::string list = m[1].str();
    // Splits at every comma and trims spaces and tabs: "SerialNumber, Model" gives "SerialNumber"
    // and "Model".
    for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        selected.push_back(trim(list.substr(start, comma - start)));
        start = comma + 1;
    }
    std::vector<WmiRow> rows;
    if (!m_services->instances(m[2].str(), rows)) return kWmiInvalidClass;
    std::string wanted = trim(m[4].str());
    // One pair of matching outer quotes is removed, so index = '0' and index = 0 compare the same;
    // a value written as 'x" keeps its quotes.
    if (wanted.size() >= 2 && (wanted.front() == '\'' || wanted.front() == '"') && wanted.back() == wanted.front())
        wanted = wanted.substr(1, wanted.size() - 2);

    // Earlier rows are dropped only after parsing and the class lookup succeed; a failed query
    // leaves the previous rows and cursor in place.
    m_rows.clear();
    m_next = 0;
    for (const WmiRow &row : rows) {
        if (m[3].matched) {
            const std::string *value = property(row, m[3].str());
            // The WHERE value is compared as case-insensitive text, so a number must match in its
            // exact written form.
            if (!value || lower(*value) != lower(wanted)) continue;
        }
        WmiRow out;
        for (const std::string &name : selected) {
            if (name == "*") {
                out.insert(row.begin(), row.end());
            } else if (const std::string *value = property(row, name)) {
                // The output key is the property name as the query wrote it, even though the
                // lookup ignores case.
                out[name] = *value;
            }
        }
        m_rows.push_back(std::move(out));
    }
    return kWmiOk;
}

bool WmiClient::next(WmiRow &row) {
    std::lock_guard lock(m_mutex);
    if (m_next >= m_rows.size()) return false;
    // Returns a copy and moves the cursor on; the rows stay in the client until the next query or
    // release.
    row = m_rows[m_next++];
    return true;
}

void WmiClient::release() {
    std::lock_guard lock(m_mutex);
    // After release, execQuery reports kWmiNotConnected until connect runs again.
    m_services.reset();
    m_rows.clear();
    m_next = 0;
}

} // namespace corekit
