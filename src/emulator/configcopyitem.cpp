#include "emulator/configcopyitem.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

void to_json(nlohmann::json &j, const ConfigCopyItem &item)
{
    // The library writes object keys sorted, which is the stored order here as well:
    // "defaultsource", "source", "target".
    j = nlohmann::json::object();
    j["defaultsource"] = item.defaultsource ? nlohmann::json(*item.defaultsource) : nlohmann::json(nullptr);
    j["source"] = item.source;
    j["target"] = item.target;
}

void from_json(const nlohmann::json &j, ConfigCopyItem &item)
{
    // at() raises the library's type error for an element that is not an object.
    ConfigCopyItem out;
    out.source = j.at("source").get<std::string>();
    out.target = j.at("target").get<std::string>();
    const auto def = j.find("defaultsource");
    if (def != j.end() && !def->is_null())
        out.defaultsource = def->get<std::string>();
    item = std::move(out);
}

void dedupeConfigItems(std::vector<ConfigCopyItem> &items)
{
    for (std::size_t k = 0; k + 1 < items.size(); ++k) {
        const auto later = std::find(items.begin() + static_cast<std::ptrdiff_t>(k) + 1, items.end(), items[k]);
        if (later != items.end() && later != items.begin() + static_cast<std::ptrdiff_t>(k) + 1)
            std::iter_swap(later, items.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    }
    items.erase(std::unique(items.begin(), items.end()), items.end());
}
