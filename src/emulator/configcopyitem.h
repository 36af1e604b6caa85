#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

// One configuration-copy item of an emulator: a file (or registry key) that follows the user
// from run to run. The emulator row keeps two lists of them (`key_configs`, `set_configs`) as
// compact JSON arrays. Plain value; any thread.
struct ConfigCopyItem {
    // File whose name stands in for the ROM when the per-game copy does not exist yet.
    std::optional<std::string> defaultsource;
    // The user's stored copy, relative to the per-user folder.
    std::string source;
    // The emulator's live file or folder, relative to the install folder; "$" is the Documents
    // folder; "HKEY..." a registry key for an item whose source ends in ".reg".
    std::string target;

    // Two items are equal when source and target are; the default takes no part.
    bool operator==(const ConfigCopyItem &other) const
    {
        return source == other.source && target == other.target;
    }
};

// JSON object {"defaultsource": text or null, "source": text, "target": text}.
void to_json(nlohmann::json &j, const ConfigCopyItem &item);
// Raises the JSON library's error on a non-object, a missing or non-text "source"/"target",
// or a "defaultsource" that is neither null nor text.
void from_json(const nlohmann::json &j, ConfigCopyItem &item);

// Leaves each source/target pair once: equal items are first brought next to each other
// (the later copy trades places with the item behind the first), then repeats are removed.
void dedupeConfigItems(std::vector<ConfigCopyItem> &items);
