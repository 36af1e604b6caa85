#pragma once
// The program's registry: a per-user key store kept in one text file (the .reg format, UTF-8),
// with HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER and their 32- and 64-bit views, and export and
// import of .reg files. Every operation is synchronous and takes the store's lock, so the store
// may be used from any thread; each change is written to the file at once (atomically).
//
// Keys and value names keep the registry's limits (regfile.h). A key that was never written itself
// but has keys below it exists through them: the store holds only the keys written, so a deep key
// costs its own path once and not once per ancestor, in memory and in the file.

#include "corekit/platform/regfile.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corekit::platform {

// Result codes, as the callers of the registry know them.
constexpr long kRegSuccess = 0;
constexpr long kRegNotFound = 2;       // key or value does not exist
constexpr long kRegMoreData = 234;     // the value does not fit the caller's buffer
constexpr long kRegBadKey = 161;       // a path with an unknown root
constexpr long kRegBadName = 87;       // a key or value name beyond the registry's limits
constexpr long kRegWriteFailed = 1013; // the store file could not be written

class RegistryStore {
public:
    // The store file is read at the first operation. A file that cannot be parsed is left
    // untouched on disk (renamed to <file>.bad before the first save) and the store starts empty.
    explicit RegistryStore(std::filesystem::path file);

    std::filesystem::path file() const;
    // Leaves the current file and reads the given one at the next operation.
    void reopen(std::filesystem::path file);

    long getValue(std::string_view key, std::string_view name, RegValue &out, RegView view = RegView::Default);
    // Creates the key (and its parents) when needed.
    long setValue(std::string_view key, std::string_view name, const RegValue &value,
                  RegView view = RegView::Default);
    long deleteValue(std::string_view key, std::string_view name, RegView view = RegView::Default);
    // Deletes the key with all its sub-keys.
    long deleteKey(std::string_view key, RegView view = RegView::Default);
    // The names of the key's direct sub-keys, in the store's order.
    long subKeys(std::string_view key, std::vector<std::string> &names, RegView view = RegView::Default);
    bool keyExists(std::string_view key, RegView view = RegView::Default);

    // Writes the key with everything below it to file as a .reg file (UTF-16LE with BOM).
    bool exportKey(std::string_view key, const std::filesystem::path &file, std::string *error = nullptr);
    // Applies a .reg file, but only when every key it names is allowedKey or lies below it;
    // otherwise (or on bad input) nothing is changed and error says why.
    bool importFile(const std::filesystem::path &file, std::string_view allowedKey,
                    std::string *error = nullptr);

private:
    // The values of one key in the order they were first set, found by name without regard to
    // letter case in logarithmic time (so a key with many values loads in n log n).
    class ValueList {
    public:
        const RegValue *find(std::string_view name) const;
        // A new name goes last; a known one keeps its place and its first spelling.
        void set(std::string_view name, const RegValue &value);
        bool erase(std::string_view name);
        template <class F> void forEach(F &&f) const {
            for (const auto &[order, item] : m_items) f(item.first, item.second);
        }

    private:
        std::map<std::uint64_t, std::pair<std::string, RegValue>> m_items;  // by order of first setting
        std::map<std::string, std::uint64_t> m_orderOf;                      // lower-case name -> order
        std::uint64_t m_next = 0;
    };
    struct Key {
        std::string path;  // canonical spelling as first written
        ValueList values;
    };
    using Map = std::map<std::string, Key>;  // by lower-case path; only keys written themselves

    void loadLocked();
    bool saveLocked();
    bool commitLocked(const Map &before);
    bool existsLocked(const std::string &lower) const;
    Map::const_iterator firstBelowLocked(const std::string &lower) const;
    std::string spellingLocked(const std::string &path) const;
    void createLocked(const std::string &path);
    void removeLocked(const std::string &path);
    void applyLocked(const std::vector<RegFileKey> &keys);

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    bool m_loaded = false;
    bool m_moveAsideBad = false;
    Map m_keys;
};

// The program's store: <appDataFolder()>/Lumora/registry.reg (the data folder) unless
// setRegistryFile names another file (an empty name goes back to the default). A change of file
// takes effect at once: the same store object then reads and writes the new file.
RegistryStore &registry();
void setRegistryFile(const std::filesystem::path &file);

} // namespace corekit::platform
