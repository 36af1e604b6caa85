#include "corekit/platform/registry.h"

#include "corekit/platform/knownfolders.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace corekit::platform {

namespace fs = std::filesystem;

namespace {

bool readBytes(const fs::path &file, std::string &bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    try {
        // The stream buffer raises a read error (a folder, an I/O error) as an exception.
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::exception &) {
        return false;
    }
    return !in.bad();
}

// Writes through a temporary file and a rename, so a failed write leaves the old file whole.
bool writeBytes(const fs::path &file, const std::string &bytes) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    const fs::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            return false;
        }
    }
    fs::rename(tmp, file, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

using Values = std::vector<std::pair<std::string, RegValue>>;

// Value names are matched without regard to letter case.
Values::iterator findValue(Values &values, std::string_view name) {
    const std::string lname = lowerKey(name);
    return std::find_if(values.begin(), values.end(), [&](const auto &v) { return lowerKey(v.first) == lname; });
}

std::string parentOf(const std::string &path) {
    const size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

} // namespace

RegistryStore::RegistryStore(fs::path file) : m_file(std::move(file)) {}

void RegistryStore::loadLocked() {
    if (m_loaded) return;
    m_loaded = true;
    std::string bytes;
    if (!readBytes(m_file, bytes)) return;
    std::vector<RegFileKey> keys;
    if (!parseRegFile(bytes, keys)) {
        m_moveAsideBad = true;  // keep the unreadable file for a human; start empty
        return;
    }
    applyLocked(keys);
}

bool RegistryStore::saveLocked() {
    std::error_code ec;
    if (m_moveAsideBad) {
        fs::rename(m_file, m_file.string() + ".bad", ec);
        if (ec) return false;
        m_moveAsideBad = false;
    }
    std::vector<RegFileKey> keys;
    for (const auto &[lower, key] : m_keys) {
        RegFileKey k;
        k.path = key.path;
        for (const auto &[name, value] : key.values) k.values.emplace_back(name, value);
        keys.push_back(std::move(k));
    }
    return writeBytes(m_file, formatRegFile(keys));
}

bool RegistryStore::commitLocked(const Map &before) {
    if (saveLocked()) return true;
    m_keys = before;  // the file still holds the old state; memory keeps matching it
    return false;
}

void RegistryStore::createLocked(const std::string &path) {
    for (std::string p = path; !p.empty(); p = parentOf(p)) {
        auto [it, inserted] = m_keys.try_emplace(lowerKey(p));
        if (!inserted) break;
        it->second.path = p;
    }
}

void RegistryStore::removeLocked(const std::string &path) {
    const std::string lower = lowerKey(path);
    for (auto it = m_keys.lower_bound(lower); it != m_keys.end();) {
        if (!keyAtOrBelow(it->first, lower)) {
            // Keys below "a" sort after "a" but "a b" or "a-b" may sort between them.
            if (it->first.compare(0, lower.size(), lower) != 0) break;
            ++it;
            continue;
        }
        it = m_keys.erase(it);
    }
}

void RegistryStore::applyLocked(const std::vector<RegFileKey> &keys) {
    for (const RegFileKey &k : keys) {
        if (k.remove) {
            removeLocked(k.path);
            continue;
        }
        createLocked(k.path);
        Key &key = m_keys[lowerKey(k.path)];
        for (const auto &[name, value] : k.values) {
            auto it = findValue(key.values, name);
            if (!value) {
                if (it != key.values.end()) key.values.erase(it);
            } else if (it != key.values.end()) {
                it->second = *value;
            } else {
                key.values.emplace_back(name, *value);
            }
        }
    }
}

long RegistryStore::getValue(std::string_view key, std::string_view name, RegValue &out, RegView view) {
    const std::string path = normaliseKeyPath(key, view);
    if (path.empty()) return kRegBadKey;
    std::lock_guard lock(m_mutex);
    loadLocked();
    auto it = m_keys.find(lowerKey(path));
    if (it == m_keys.end()) return kRegNotFound;
    auto v = findValue(it->second.values, name);
    if (v == it->second.values.end()) return kRegNotFound;
    out = v->second;
    return kRegSuccess;
}

long RegistryStore::setValue(std::string_view key, std::string_view name, const RegValue &value, RegView view) {
    const std::string path = normaliseKeyPath(key, view);
    if (path.empty()) return kRegBadKey;
    std::lock_guard lock(m_mutex);
    loadLocked();
    const Map before = m_keys;
    applyLocked({RegFileKey{path, false, {{std::string(name), value}}}});
    return commitLocked(before) ? kRegSuccess : kRegWriteFailed;
}

long RegistryStore::deleteValue(std::string_view key, std::string_view name, RegView view) {
    const std::string path = normaliseKeyPath(key, view);
    if (path.empty()) return kRegBadKey;
    std::lock_guard lock(m_mutex);
    loadLocked();
    auto it = m_keys.find(lowerKey(path));
    if (it == m_keys.end()) return kRegNotFound;
    auto v = findValue(it->second.values, name);
    if (v == it->second.values.end()) return kRegNotFound;
    const Map before = m_keys;
    it->second.values.erase(v);
    return commitLocked(before) ? kRegSuccess : kRegWriteFailed;
}

long RegistryStore::deleteKey(std::string_view key, RegView view) {
    const std::string path = normaliseKeyPath(key, view);
    if (path.empty()) return kRegBadKey;
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (!m_keys.count(lowerKey(path))) return kRegNotFound;
    const Map before = m_keys;
    removeLocked(path);
    return commitLocked(before) ? kRegSuccess : kRegWriteFailed;
}

long RegistryStore::subKeys(std::string_view key, std::vector<std::string> &names, RegView view) {
    const std::string path = normaliseKeyPath(key, view);
    if (path.empty()) return kRegBadKey;
    std::lock_guard lock(m_mutex);
    loadLocked();
    const std::string lower = lowerKey(path);
    if (!m_keys.count(lower)) return kRegNotFound;
    names.clear();
    for (const auto &[l, k] : m_keys)
        if (l.size() > lower.size() && keyAtOrBelow(l, lower) && parentOf(l) == lower)
            names.push_back(k.path.substr(path.size() + 1));
    return kRegSuccess;
}

bool RegistryStore::keyExists(std::string_view key, RegView view) {
    const std::string path = normaliseKeyPath(key, view);
    if (path.empty()) return false;
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_keys.count(lowerKey(path)) != 0;
}

bool RegistryStore::exportKey(std::string_view key, const fs::path &file, std::string *error) {
    const std::string path = normaliseKeyPath(key);
    std::vector<RegFileKey> keys;
    {
        std::lock_guard lock(m_mutex);
        loadLocked();
        for (const auto &[lower, k] : m_keys) {
            if (!keyAtOrBelow(lower, lowerKey(path))) continue;
            RegFileKey out;
            out.path = k.path;
            for (const auto &[name, value] : k.values) out.values.emplace_back(name, value);
            keys.push_back(std::move(out));
        }
    }
    if (path.empty() || keys.empty()) {
        if (error) *error = "registry key not found: " + std::string(key);
        return false;
    }
    if (!writeBytes(file, toUtf16LeFile(formatRegFile(keys)))) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool RegistryStore::importFile(const fs::path &file, std::string_view allowedKey, std::string *error) {
    const std::string allowed = normaliseKeyPath(allowedKey);
    if (allowed.empty()) {
        if (error) *error = "not a registry key: " + std::string(allowedKey);
        return false;
    }
    std::string bytes;
    if (!readBytes(file, bytes)) {
        if (error) *error = "cannot read " + file.string();
        return false;
    }
    std::vector<RegFileKey> keys;
    std::string why;
    if (!parseRegFile(bytes, keys, &why)) {
        if (error) *error = file.string() + ": " + why;
        return false;
    }
    for (const RegFileKey &k : keys) {
        if (!keyAtOrBelow(k.path, allowed)) {
            if (error) *error = file.string() + ": key " + k.path + " lies outside " + allowed;
            return false;
        }
    }
    std::lock_guard lock(m_mutex);
    loadLocked();
    const Map before = m_keys;
    applyLocked(keys);
    if (!commitLocked(before)) {
        if (error) *error = "cannot write " + m_file.string();
        return false;
    }
    return true;
}

namespace {
std::mutex g_storeMutex;
fs::path g_storeFile;
std::unique_ptr<RegistryStore> g_store;
} // namespace

void setRegistryFile(const fs::path &file) {
    std::lock_guard lock(g_storeMutex);
    if (!g_store) g_storeFile = file;
}

RegistryStore &registry() {
    std::lock_guard lock(g_storeMutex);
    if (!g_store) {
        fs::path file = g_storeFile;
        if (file.empty()) file = fs::path(appDataFolder()) / "Lumora" / "registry.reg";
        g_store = std::make_unique<RegistryStore>(file);
    }
    return *g_store;
}

} // namespace corekit::platform
