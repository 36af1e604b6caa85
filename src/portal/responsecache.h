#pragma once
// The portal client's response cache: one file per request key in the data folder's "cache",
// named by the upper-case hexadecimal MD5 of the key, holding the answer's body as received.
// A file is fresh while its age in whole seconds is 0 to 43199.
//
// Any thread; files are shared without a lock. Writes go to a temporary name and are renamed into
// place, so a reader never sees half an answer. An unreadable or unparsable file is a miss: it is
// deleted (with a warning) and the request goes to the network.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class ResponseCache {
public:
    static constexpr std::int64_t kFreshSeconds = 43200;

    // True on a hit: the cached answer replaces out. An empty key is a miss.
    static bool readCache(const std::string &key, nlohmann::json &out);
    // Replaces the key's file with body. Failures are ignored (logged at debug level).
    static void writeCache(const std::string &key, const std::string &body);
    // Deletes the key's file (an answer that could not be read into its record).
    static void removeCache(const std::string &key);

    // "<32 upper-case hex digits>" of the key's UTF-8 bytes; no extension.
    static std::string fileName(const std::string &key);
    static std::filesystem::path filePath(const std::string &key);

    // Tests: the folder (default: cacheFolderPath) and the present time in Unix seconds.
    static void setFolderForTesting(const std::filesystem::path &folder);
    static void setClockForTesting(std::function<std::int64_t()> now);
};
