// Copying the user's emulator configuration in before a run and back out after it.
#include "emulator/emulator.h"

#include "corekit/fileutil.h"
#include "corekit/platform/knownfolders.h"
#include "corekit/platform/registry.h"
#include "corekit/stringutil.h"
#include "emulator/emulatorutil.h"
#include "utils/apppaths.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace {

constexpr const char *kUserKeyboardDir = "UserKeyBoardCfg";
constexpr const char *kUserGamepadDir = "UserGamePadCfg";

// One side of an item before it becomes a path: a registry key, a path below the Documents
// folder (the item said "$"), or a path below the install folder.
struct Side {
    enum Kind { Registry, Documents, Install, Invalid } kind = Invalid;
    std::string text; // the key, or the path relative to its folder
};

bool isRegistryKey(const std::string &text) { return text.size() >= 4 && text.rfind("HKEY", 0) == 0; }

// A "$" stands for the Documents folder only at the start; anywhere else it would put the folder
// in the middle of a path, so such a side counts as outside its folders.
Side classify(const std::string &text)
{
    if (isRegistryKey(text))
        return {Side::Registry, corekit::replaceAll(text, "/", "\\")};
    const std::string plain = corekit::toBackslashes(text);
    const std::size_t dollar = plain.find('$');
    if (dollar == std::string::npos)
        return {Side::Install, plain};
    if (dollar != 0)
        return {Side::Invalid, plain};
    std::string rest = plain.substr(1);
    rest.erase(0, rest.find_first_not_of('/'));
    return {Side::Documents, rest};
}

// The full path of a file side, matched case-insensitively below its folder; empty when it
// would leave that folder.
std::string fullPath(const Side &side, const std::string &installDir, const std::string &documents)
{
    switch (side.kind) {
    case Side::Registry:
        return side.text;
    case Side::Documents:
        return documents.empty() ? std::string() : corekit::resolveCaseInsensitive(documents, side.text).string();
    case Side::Install:
        return installDir.empty() ? std::string() : corekit::resolveCaseInsensitive(installDir, side.text).string();
    case Side::Invalid:
        break;
    }
    return {};
}

// Replaces the first "~" of the text.
std::string withStem(std::string text, const std::string &stem)
{
    const std::size_t pos = text.find('~');
    if (pos != std::string::npos)
        text.replace(pos, 1, stem);
    return text;
}

// The log shows paths below the data folder in a short form.
std::string shortPath(const std::string &path)
{
    return dataFolderPath.empty() ? path : corekit::replaceAll(path, dataFolderPath, "%appdata%/Lumora");
}

} // namespace

bool Emulator::resolveConfigItem(ConfigCopyItem &item, const std::string &romStem, const std::string &installDir,
                                 bool exportFlag, int controlMode) const
{
    const std::string userDir = controlMode == 2 ? kUserKeyboardDir : kUserGamepadDir;
    Side source = classify(userDir + "/" + item.source);
    Side target = classify(item.target);
    Side &origin = exportFlag ? target : source;
    Side &destination = exportFlag ? source : target;
    const std::string documents = corekit::platform::documentsFolder();

    if (!origin.text.empty() && origin.text.find('~') != std::string::npos) {
        const std::string defaultStem = item.defaultsource ? corekit::getBaseName(corekit::toBackslashes(*item.defaultsource)) : "";
        if (!romStem.empty()) {
            const std::string candidate = withStem(origin.text, romStem);
            Side probe{origin.kind, candidate};
            if (!exportFlag && item.defaultsource && !corekit::pathExists(fullPath(probe, installDir, documents)))
                origin.text = withStem(origin.text, defaultStem);
            else
                origin.text = candidate;
        } else {
            if (!item.defaultsource)
                return false;
            origin.text = withStem(origin.text, defaultStem);
        }
        if (destination.text.find('~') == std::string::npos)
            return false;
        destination.text = withStem(destination.text, corekit::getBaseName(origin.text));
    }

    // The source is always a file in the per-user folder; the target is a file below the
    // install folder or Documents, or a registry key when the source is a ".reg" file.
    const bool regItem = corekit::toLowerW(corekit::getExtension(source.text)) == "reg";
    const std::string sourcePath = fullPath(source, installDir, documents);
    const std::string targetPath = fullPath(target, installDir, documents);
    const bool targetOk = regItem ? target.kind == Side::Registry : target.kind != Side::Registry;
    if (source.kind != Side::Install || sourcePath.empty() || targetPath.empty() || !targetOk) {
        SPDLOG_WARN("config item outside its folders, skipped. source={} target={}", item.source, item.target);
        return false;
    }
    item.source = sourcePath;
    item.target = targetPath;
    return true;
}

bool Emulator::onCopyConfig(const std::string &romPath, bool exportFlag, int controlMode)
{
    std::vector<ConfigCopyItem> items;
    try {
        for (const std::string *list : {&m_row.key_configs, &m_row.set_configs}) {
            if (list->empty())
                continue;
            auto part = nlohmann::json::parse(*list).get<std::vector<ConfigCopyItem>>();
            items.insert(items.end(), part.begin(), part.end());
        }
    } catch (const nlohmann::json::exception &e) {
        SPDLOG_ERROR("onCopyConfig parse failed: {}", e.what());
        return false;
    }
    dedupeConfigItems(items);
    EmulatorUtil::createUserConfigIfNeed(m_installDir);

    const std::string romStem = romPath.empty() ? std::string() : corekit::getBaseName(romPath);
    for (ConfigCopyItem &item : items) {
        if (!resolveConfigItem(item, romStem, m_installDir, exportFlag, controlMode))
            continue;
        if (corekit::toLowerW(corekit::getExtension(item.source)) == "reg") {
            if (exportFlag) {
                SPDLOG_DEBUG("export reg：{} ==> {}", item.target, item.source);
                corekit::createDirectories(corekit::getParentPath(item.source));
                std::string error;
                if (!corekit::platform::registry().exportKey(item.target, item.source, &error))
                    SPDLOG_WARN("export reg failed. {} ==> {}: {}", item.target, item.source, error);
            } else {
                SPDLOG_DEBUG("import reg：{} ==> {}", item.source, item.target);
                // A package's .reg file may only set values at or below the item's own key.
                std::string error;
                if (corekit::pathExists(item.source) &&
                    !corekit::platform::registry().importFile(item.source, item.target, &error))
                    SPDLOG_WARN("import reg failed. {} ==> {}: {}", item.source, item.target, error);
            }
            continue;
        }
        const std::string &from = exportFlag ? item.target : item.source;
        const std::string &to = exportFlag ? item.source : item.target;
        // The destination's folder must exist for the copy (also on the way back into the
        // per-user folder, which the package's defaults may not have).
        const std::string toParent = corekit::getParentPath(to);
        if (!corekit::pathExists(toParent))
            corekit::createDirectories(toParent);
        if (corekit::pathExists(from)) {
            const bool ok = corekit::copyPath(from, to, true);
            SPDLOG_DEBUG("copy config：{}. {} ==> {}", ok, shortPath(from), shortPath(to));
        } else {
            SPDLOG_DEBUG("source not exist. {}", from);
        }
    }
    return true;
}

void EmulatorUtil::createUserConfigIfNeed(const std::string &installDir)
{
    if (installDir.empty())
        return;
    static const std::pair<const char *, const char *> pairs[] = {{kUserKeyboardDir, "KeyBoardCfg"},
                                                                  {kUserGamepadDir, "GamePadCfg"}};
    for (const auto &[user, defaults] : pairs) {
        const std::string userPath = corekit::resolveCaseInsensitive(installDir, user).string();
        if (userPath.empty() || corekit::pathExists(userPath))
            continue;
        SPDLOG_DEBUG("mkdir {}", userPath);
        corekit::copyPath(corekit::resolveCaseInsensitive(installDir, defaults), userPath, false);
    }
}
