/*
 * Keeps the registry in memory as a map from lower-case key path to each written key's spelling
 * and values, and reads the store file only at the first operation after construction or reopen,
 * under the store's lock. Every change copies the map, applies itself, and writes the whole map
 * back as a .reg file through a temporary file and a rename. If that write fails, the copy is put
 * back so memory still matches the file. Keys that exist only through keys below them are found by
 * a prefix range search rather than stored. One process-wide store is made at the first call to
 * registry() and pointed at another file by setRegistryFile.
 */
#include "corekit/platform/registry.h"

#include "corekit/platform/knownfolders.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace corekit::platform {

namespace fs = std::filesystem;

namespace {

// False when the file cannot be opened; loadLocked treats that, including a file that does not
// exist yet, as an empty store.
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
    // Errors from creating the folder are ignored here; a folder that is still missing shows up as
    // the open below failing.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // The temporary sits beside the target (e.g. registry.reg.tmp), so the rename stays within one
    // folder.
    const fs::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the state check makes buffered write errors visible before the rename
        // can replace the old file.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            return false;
        }
    }
    fs::rename(tmp, file, ec);
    // After a failed rename the old file is left as it was and the temporary is dropped.
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

// "HKEY_CURRENT_USER\A\B" gives "HKEY_CURRENT_USER\A"; a path with no separator gives empty, so
// removeLocked creates nothing above a root.
std::string parentOf(const std::string &path) {
    const size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool startsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

const RegValue *RegistryStore::ValueList::find(std::string_view name) const {
    const auto it = m_orderOf.find(lowerKey(name));
    return it == m_orderOf.end() ? nullptr : &m_items.at(it->second).second;
}

void RegistryStore::ValueList::set(std::string_view name, const RegValue &value) {
    // A new order number is taken only when the name is new; setting "Foo" and then "foo" keeps
    // the spelling "Foo" and replaces the value.
    const auto [it, inserted] = m_orderOf.try_emplace(lowerKey(name), m_next);
    if (inserted) {
        m_items.emplace(m_next++, std::pair(std::string(name), value));
    } else {
        m_items.at(it->second).second = value;
    }
}

bool RegistryStore::ValueList::erase(std::string_view name) {
    const auto it = m_orderOf.find(lowerKey(name));
    if (it == m_orderOf.end()) return false;
    // The order number is not reused, so a name erased and set again goes last.
    m_items.erase(it->second);
    m_orderOf.erase(it);
    return true;
}

RegistryStore::RegistryStore(fs::path file) : m_file(std::move(file)) {}

fs::path RegistryStore::file() const {
    std::lock_guard lock(m_mutex);
    return m_file;
}

// Nothing is saved, and the bad-file flag is cleared so the new file is not renamed for the old
// file's fault.
void RegistryStore::reopen(fs::path file) {
    std::lock_guard lock(m_mutex);
    m_file = std::move(file);
    m_loaded = false;
    m_moveAsideBad = false;
    m_keys.clear();
}

void RegistryStore::loadLocked() {
    // Marked loaded before reading, so a missing or unparsable file is not read again at every
    // call; the store then starts empty.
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
        // If the bad file cannot be moved aside, nothing is written, so it is not overwritten; the
        // caller then restores its snapshot.
        fs::rename(m_file, m_file.string() + ".bad", ec);
        if (ec) return false;
        m_moveAsideBad = false;
    }
    std::vector<RegFileKey> keys;
    // Sections come out in lower-case path order, and only keys written themselves get one; an
    // ancestor that exists through them gets no section.
    for (const auto &[lower, key] : m_keys) {
        RegFileKey k;
        k.path = key.path;
        key.values.forEach([&](const std::string &name, const RegValue &value) { k.values.emplace_back(name, value); });
        keys.push_back(std::move(k));
    }
    return writeBytes(m_file, formatRegFile(keys));
}

// The caller takes the snapshot before its change; on failure the snapshot is restored.
bool RegistryStore::commitLocked(const Map &before) {
    if (saveLocked()) return true;
    m_keys = before;  // the file still holds the old state; memory keeps matching it
    return false;
}

// The first key below lower (a lower-case path) in the map, or end. Keys below "a" are those that
// begin with "a\\": they sort together, though "a b" or "a-b" may sort between "a" and them.
RegistryStore::Map::const_iterator RegistryStore::firstBelowLocked(const std::string &lower) const {
    const std::string prefix = lower + '\\';
    const auto it = m_keys.lower_bound(prefix);
    return it != m_keys.end() && startsWith(it->first, prefix) ? it : m_keys.end();
}

bool RegistryStore::existsLocked(const std::string &lower) const {
    return m_keys.count(lower) != 0 || firstBelowLocked(lower) != m_keys.end();
}

// The spelling the store already has for path (its own, or the one of a key below it), else path.
std::string RegistryStore::spellingLocked(const std::string &path) const {
    const std::string lower = lowerKey(path);
    if (const auto it = m_keys.find(lower); it != m_keys.end()) return it->second.path;
    // Relies on a lower-case path keeping its length: with "HKEY_CURRENT_USER\Software\X" stored,
    // "HKEY_CURRENT_USER\software" yields "HKEY_CURRENT_USER\Software".
    if (const auto it = firstBelowLocked(lower); it != m_keys.end()) return it->second.path.substr(0, path.size());
    return path;
}

void RegistryStore::createLocked(const std::string &path) {
    const std::string lower = lowerKey(path);
    // A key already written keeps its first spelling.
    if (m_keys.count(lower)) return;
    const std::string spelt = spellingLocked(path);
    m_keys[lower].path = spelt;
}

void RegistryStore::removeLocked(const std::string &path) {
    const std::string lower = lowerKey(path);
    if (!existsLocked(lower)) return;
    // The parent stays, as in the registry, even when it existed only through this key.
    const std::string parent = parentOf(spellingLocked(path));
    if (!parent.empty()) createLocked(parent);
    m_keys.erase(lower);
    const std::string prefix = lower + '\\';
    // Descendants form one contiguous range from lower + "\"; each erase returns the next entry.
    for (auto it = m_keys.lower_bound(prefix); it != m_keys.end() && startsWith(it->first, prefix);)
        it = m_keys.erase(it);
}

void RegistryStore::applyLocked(const std::vector<RegFileKey> &keys) {
    // Sections are applied in file order, so a later section wins: "[-k]" followed by "[k]" leaves
    // k present and empty.
    for (const RegFileKey &k : keys) {
        if (k.remove) {
            removeLocked(k.path);
            continue;
        }
        createLocked(k.path);
        ValueList &values = m_keys[lowerKey(k.path)].values;
        for (const auto &[name, value] : k.values) {
            if (value)
                values.set(name, *value);
            else
                values.erase(name);
        }
    }
}

long RegistryStore::getValue(std::string_view key, std::string_view name, RegValue &out, RegView view) {
    // The path is checked before the lock is taken; a bad root returns without loading the file.
    const std::string path = normaliseKeyPath(key, view);
    if (path.empty()) return kRegBadKey;
    std::lock_guard lock(m_mutex);
    loadLocked();
    auto it = m_keys.find(lowerKey(path));
    if (it == m_keys.end()) return kRegNotFound;
    const RegValue *v = it->second.values.find(name);
    if (!v) return kRegNotFound;
    out = *v;
    return kRegSuccess;
}

long RegistryStore::setValue(std::string_view key, std::string_view name, const RegValue &value, RegView view) {
    const std::string path = normaliseKeyPath(key, view);
    if (path.empty()) return kRegBadKey;
    // The store file must stay readable: it is read back under the same limits.
    if (!keyPathWithinLimits(path) || !valueNameWithinLimits(name)) return kRegBadName;
    std::lock_guard lock(m_mutex);
    loadLocked();
    // The snapshot copies the whole map, so each change costs time in proportion to the store's
    // size.
    const Map before = m_keys;
    // Goes through applyLocked so that key creation and value setting follow the same rules as
    // loading a file.
    applyLocked({RegFileKey{path, false, {{std::string(name), value}}}});
    return commitLocked(before) ? kRegSuccess : kRegWriteFailed;
}

long RegistryStore::deleteValue(std::string_view key, std::string_view name, RegView view) {
    const std::string path = normaliseKeyPath(key, view);
    if (path.empty()) return kRegBadKey;
    std::lock_guard lock(m_mutex);
    loadLocked();
    auto it = m_keys.find(lowerKey(path));
    // A missing key or value returns before the snapshot, so nothing is written.
    if (it == m_keys.end() || !it->second.values.find(name)) return kRegNotFound;
    const Map before = m_keys;
    it->second.values.erase(name);
    return commitLocked(before) ? kRegSuccess : kRegWriteFailed;
}

long RegistryStore::deleteKey(std::string_view key, RegView view) {
    const std::string path = normaliseKeyPath(key, view);
    if (path.empty()) return kRegBadKey;
    std::lock_guard lock(m_mutex);
    loadLocked();
    // A key that exists only through keys below it counts, and removeLocked deletes those keys.
    if (!existsLocked(lowerKey(path))) return kRegNotFound;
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
    if (!existsLocked(lower)) return kRegNotFound;
    // Every key below names one child; a child may be named by many, and in any order.
    std::map<std::string, std::string> children;  // lower-case name -> spelling
    const std::string prefix = lower + '\\';
    for (auto it = firstBelowLocked(lower); it != m_keys.end() && startsWith(it->first, prefix); ++it) {
        // Example: with prefix "hkey_current_user\a\", the entry "hkey_current_user\a\b\c" yields
        // the child "b"; the spelling is cut from the stored path at the same offsets.
        const size_t end = std::min(it->first.find('\\', prefix.size()), it->first.size());
        children.try_emplace(it->first.substr(prefix.size(), end - prefix.size()),
                             it->second.path.substr(prefix.size(), end - prefix.size()));
    }
    names.clear();
    // Names come out sorted by lower-case name, each child once.
    for (auto &[l, spelt] : children) names.push_back(std::move(spelt));
    return kRegSuccess;
}

bool RegistryStore::keyExists(std::string_view key, RegView view) {
    const std::string path = normaliseKeyPath(key, view);
    if (path.empty()) return false;
    std::lock_guard lock(m_mutex);
    loadLocked();
    return existsLocked(lowerKey(path));
}

bool RegistryStore::exportKey(std::string_view key, const fs::path &file, std::string *error) {
    // Export always uses the default view.
    const std::string path = normaliseKeyPath(key);
    std::vector<RegFileKey> keys;
    {
        std::lock_guard lock(m_mutex);
        loadLocked();
        const std::string lower = lowerKey(path);
        // A key that exists only through the keys below it is written as an empty section.
        if (!path.empty() && !m_keys.count(lower) && existsLocked(lower))
            keys.push_back(RegFileKey{spellingLocked(path), false, {}});
        for (const auto &[l, k] : m_keys) {
            if (!keyAtOrBelow(l, lower)) continue;
            RegFileKey out;
            out.path = k.path;
            k.values.forEach([&](const std::string &name, const RegValue &value) { out.values.emplace_back(name, value); });
            keys.push_back(std::move(out));
        }
    }
    // An unknown root and an absent key both give the not-found message.
    if (path.empty() || keys.empty()) {
        if (error) *error = "registry key not found: " + std::string(key);
        return false;
    }
    // The file is written after the lock is released, so a slow disk does not block other callers.
    if (!writeBytes(file, toUtf16LeFile(formatRegFile(keys)))) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool RegistryStore::importFile(const fs::path &file, std::string_view allowedKey, std::string *error) {
    // The allowed key is normalised in the default view; keys in the file must already be in
    // canonical form to match it.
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
    // Every key is checked before anything changes, so a refused file leaves the store untouched.
    for (const RegFileKey &k : keys) {
        if (!keyAtOrBelow(k.path, allowed)) {
            if (error) *error = file.string() + ": key " + k.path + " lies outside " + allowed;
            return false;
        }
    }
    // The lock is taken only after the file has been read and parsed.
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
// These are guarded by g_storeMutex; g_storeFile holds the file that registry() uses when it makes
// the store.
std::mutex g_storeMutex;
fs::path g_storeFile;
std::unique_ptr<RegistryStore> g_store;
} // namespace

void setRegistryFile(const fs::path &file) {
    std::lock_guard lock(g_storeMutex);
    g_storeFile = file;
    // The store object stays (callers may hold it); it reads its new file at its next operation.
    if (g_store) g_store->reopen(file.empty() ? fs::path(appDataFolder()) / "Lumora" / "registry.reg" : file);
}

// Once made, the object is not replaced here, so references handed out stay valid.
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
