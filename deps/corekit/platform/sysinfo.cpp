/*
 * Names the graphics adapters found under root + "/sys/class/drm", so an empty root reads the live
 * /sys. For each entry named "card" followed only by digits, it reads device/uevent and takes its
 * DRIVER and PCI_ID lines. The names come out in card-number order.
 */
#include "corekit/platform/sysinfo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corekit::platform {

namespace {

// Text made only of whitespace, or empty text, gives an empty string.
std::string trim(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A file that cannot be opened gives empty text, which parseDrmAdapterName turns into no adapter.
std::string readSmallFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of "key=value" lines; empty when absent.
std::string lineValue(const std::string &text, const std::string &key)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first '=', so a value may itself hold '='; the first line whose trimmed
        // key matches wins.
        const auto at = line.find('=');
        if (at != std::string::npos && trim(line.substr(0, at)) == key)
            return trim(line.substr(at + 1));
    }
    return {};
}

} // namespace

// "DRIVER=d" with "PCI_ID=v:p" gives "d (v:p)"; without PCI_ID it gives "d"; without DRIVER it
// gives empty.
std::string parseDrmAdapterName(const std::string &uevent)
{
    const std::string driver = lineValue(uevent, "DRIVER");
    if (driver.empty())
        return {};
    const std::string pciId = lineValue(uevent, "PCI_ID");
    return pciId.empty() ? driver : driver + " (" + pciId + ")";
}

std::vector<std::string> graphicsAdapterNames(const std::string &root)
{
    const std::filesystem::path drm = std::filesystem::path(root + "/sys/class/drm");
    std::vector<std::pair<int, std::string>> cards;
    std::error_code ec;
    // With ec, a missing drm folder yields no entries instead of an exception.
    for (const auto &entry : std::filesystem::directory_iterator(drm, ec)) {
        const std::string name = entry.path().filename().string();
        // Keeps card0 or card12 but skips a bare "card" and connector entries such as card0-DP-1.
        if (name.rfind("card", 0) != 0 || name.size() == 4 ||
            !std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string adapter = parseDrmAdapterName(readSmallFile(entry.path() / "device" / "uevent"));
        if (!adapter.empty())
            cards.emplace_back(std::stoi(name.substr(4)), adapter);
    }
    // Sorting by the parsed number puts card2 before card10, which a text sort would not.
    std::sort(cards.begin(), cards.end());
    std::vector<std::string> names;
    for (auto &card : cards)
        names.push_back(std::move(card.second));
    return names;
}

} // namespace corekit::platform
