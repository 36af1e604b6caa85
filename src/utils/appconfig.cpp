#include "utils/appconfig.h"

#include "corekit/aesutil.h"
#include "corekit/fileutil.h"
#include "corekit/iniutil.h"
#include "corekit/platform/dataprotect.h"
#include "utils/buildinfo.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <variant>

AppConfig *appConfig = nullptr;

namespace {

using TextField = std::string AppSettings::*;
using IntField = int AppSettings::*;
using BoolField = bool AppSettings::*;
using ListField = std::vector<std::string> AppSettings::*;

enum class Form { Plain, Enciphered, Protected };

struct KeyDef
{
    const char *section;
    const char *key;
    std::variant<TextField, IntField, BoolField, ListField> field;
    int intDefault = 0; // default of int and bool keys (bool: 0 or 1)
    Form form = Form::Plain;
};

// Every key, in the order in which the file is read and written.
const KeyDef kKeys[] = {
    {"Set", "RomPath", &AppSettings::RomPath},
    {"Set", "ControlMode", &AppSettings::ControlMode, 0},
    {"Set", "LastMappingMode", &AppSettings::LastMappingMode, 0},
    {"Set", "CheckUpdate", &AppSettings::CheckUpdate, 1},
    {"Set", "ShowKeyMapTips", &AppSettings::ShowKeyMapTips, 1},
    {"Set", "Startup", &AppSettings::Startup, 0},
    {"Set", "IsTray", &AppSettings::IsTray, 0},
    {"Set", "NoTipModuleDownloadOfPc", &AppSettings::NoTipModuleDownloadOfPc, 0},
    {"Set", "LeftNavFolded", &AppSettings::LeftNavFolded, 0},
    {"Set", "Maximized", &AppSettings::Maximized, 0},
    {"Set", "W", &AppSettings::W, 1440},
    {"Set", "H", &AppSettings::H, 900},
    {"Set", "FirstRun", &AppSettings::FirstRun, 1},
    {"Set", "SkipVersion", &AppSettings::SkipVersion},
    {"Set", "AppVersion", &AppSettings::AppVersion},
    {"Set", "LeftNavIndex", &AppSettings::LeftNavIndex, 0},
    {"Set", "Lang", &AppSettings::Lang, 0},
    {"Set", "NextLang", &AppSettings::NextLang, 0},
    {"Set", "SearchHistories", &AppSettings::SearchHistories},
    {"Set", "LastInteriorVersion", &AppSettings::LastInteriorVersion},
    {"Set", "Theme", &AppSettings::Theme, 1},
    {"Set", "LastDeviceId", &AppSettings::LastDeviceId},
    {"Set", "DiskDriveSN", &AppSettings::DiskDriveSN, 0, Form::Enciphered},
    {"Set", "DiskCpuId", &AppSettings::DiskCpuId, 0, Form::Enciphered},
    {"Set", "ShowMode", &AppSettings::ShowMode, 1},
    {"Set", "InitGamepadGuid", &AppSettings::InitGamepadGuid, 1},
    {"User", "Uid", &AppSettings::Uid},
    {"User", "Ticket", &AppSettings::Ticket, 0, Form::Protected},
};

// A decimal whole number read like strtol (leading blanks, a sign, digits up to the first other
// character); no digits or a value outside 32 bits gives the default.
int parseInt(const std::string &text, int def)
{
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return def;
    return static_cast<int>(v);
}

std::vector<std::string> splitHistories(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size() && out.size() < 5) {
        const std::size_t bar = std::min(text.find('|', start), text.size());
        if (bar > start)
            out.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    return out;
}

// An entry holding "|" would come back as several: it is left out of the file.
std::string joinHistories(const std::vector<std::string> &list)
{
    std::string out;
    for (const std::string &entry : list) {
        if (entry.find('|') != std::string::npos) {
            SPDLOG_WARN("search history entry with '|' not stored");
            continue;
        }
        out += (out.empty() ? "" : "|") + entry;
    }
    return out;
}

// A hand-edited or damaged enciphered value reads as empty.
std::string decipher(const std::string &hex, const char *key)
{
    if (hex.empty())
        return {};
    try {
        const std::string plain = corekit::aesDecryptHex(hex, cipherKey);
        return plain.substr(0, plain.find('\0'));
    } catch (const std::exception &e) {
        SPDLOG_WARN("settings value {} not readable: {}", key, e.what());
        return {};
    }
}

} // namespace

AppConfig::AppConfig(std::string path) : path_(std::move(path))
{
    load();
}

std::string AppConfig::defaultRomPath()
{
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/Games";
}

void AppConfig::load()
{
    std::lock_guard lock(mutex_);
    corekit::IniFile ini;
    if (!ini.load(path_))
        SPDLOG_WARN("settings file cannot be read: {}", path_);
    AppSettings v;
    for (const KeyDef &k : kKeys) {
        const std::optional<std::string> raw = ini.value(k.section, k.key);
        if (auto *f = std::get_if<TextField>(&k.field)) {
            std::string text = raw.value_or(std::string());
            if (k.form == Form::Enciphered)
                text = decipher(text, k.key);
            else if (k.form == Form::Protected) {
                // A marked value that does not decipher (another user's key, damage) is dropped;
                // an unmarked one, from an earlier installation, is taken as it stands.
                text = corekit::platform::unprotectData(text).value_or(std::string());
            }
            v.*(*f) = std::move(text);
        } else if (auto *f = std::get_if<IntField>(&k.field)) {
            v.*(*f) = raw ? parseInt(*raw, k.intDefault) : k.intDefault;
        } else if (auto *f = std::get_if<BoolField>(&k.field)) {
            v.*(*f) = (raw ? parseInt(*raw, k.intDefault) : k.intDefault) != 0;
        } else if (auto *f = std::get_if<ListField>(&k.field)) {
            v.*(*f) = splitHistories(raw.value_or(std::string()));
        }
    }
    if (!ini.value("Set", "RomPath"))
        v.RomPath = defaultRomPath();
    if (v.LastMappingMode != 1 && v.LastMappingMode != 2)
        v.LastMappingMode = 0;
    if (v.AppVersion != appVersion) {
        v.AppVersion = appVersion;
        corekit::writeIniValue(path_, "Set", "AppVersion", appVersion);
    }
    // It holds the user and device ids: for the user alone, also when an earlier run left it open.
    corekit::restrictToOwner(path_);
    if (v.NextLang < 0 || v.NextLang > 3)
        v.NextLang = 0;
    if (v.ControlMode > 2)
        v.ControlMode = 0;
    if (v.W <= 200)
        v.W = 1440;
    if (v.H <= 100)
        v.H = 900;
    // The language of a run is fixed at its start; a reload must not switch it.
    if (loaded_)
        v.Lang = Lang;
    static_cast<AppSettings &>(*this) = std::move(v);
    loaded_ = true;
}

bool AppConfig::save()
{
    std::lock_guard lock(mutex_);
    corekit::IniFile ini;
    if (!ini.load(path_)) {
        SPDLOG_WARN("settings file cannot be read: {}", path_);
        return false;
    }
    bool ok = true;
    for (const KeyDef &k : kKeys) {
        std::string text;
        if (auto *f = std::get_if<TextField>(&k.field)) {
            text = this->*(*f);
            if (k.form == Form::Enciphered && !text.empty()) {
                text = corekit::aesEncryptHex(text, cipherKey);
            } else if (k.form == Form::Protected) {
                const auto sealed = corekit::platform::protectData(text);
                if (!sealed) {
                    // Never written in the clear: without the key the value is not stored.
                    SPDLOG_WARN("settings value {} cannot be protected; not stored", k.key);
                    continue;
                }
                text = *sealed;
            }
        } else if (auto *f = std::get_if<IntField>(&k.field)) {
            text = std::to_string(this->*(*f));
        } else if (auto *f = std::get_if<BoolField>(&k.field)) {
            text = (this->*(*f)) ? "1" : "0";
        } else if (auto *f = std::get_if<ListField>(&k.field)) {
            text = joinHistories(this->*(*f));
        }
        // Stored so that it reads back as it is (outer blanks and quotes would be dropped).
        if (!ini.setValue(k.section, k.key, corekit::iniValueText(text))) {
            SPDLOG_WARN("settings value {} refused (line break)", k.key);
            ok = false;
        }
    }
    if (!ini.save(path_)) {
        SPDLOG_WARN("settings file cannot be written: {}", path_);
        return false;
    }
    // A file made by this save: for the user alone (later saves keep its rights).
    corekit::restrictToOwner(path_);
    return ok;
}

bool AppConfig::update(const std::function<void(AppSettings &)> &change)
{
    std::lock_guard lock(mutex_);
    change(*this);
    return save();
}

AppSettings AppConfig::snapshot() const
{
    std::lock_guard lock(mutex_);
    return *this;
}
