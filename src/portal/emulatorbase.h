#pragma once
// dadezo::EmulatorBase: one emulator of the portal's catalogue, with its configuration-copy lists.
// A plain value like the other records (see records.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "emulator/configcopyitem.h"

namespace dadezo {

struct EmulatorBase {
    std::int64_t configtype = 0;
    std::optional<std::vector<std::string>> dependencies;
    std::string description;
    std::string downloadurl;
    std::int64_t emulatorid = 0;
    std::int64_t emulatortype = 0;
    std::vector<std::string> execute;
    std::string executeparam;
    std::vector<ConfigCopyItem> keyconfig;
    std::string name;
    std::vector<ConfigCopyItem> setconfig;
    std::string system;
    std::string updatetime;
    std::string version;
};

void from_json(const nlohmann::json &j, EmulatorBase &r);

} // namespace dadezo
