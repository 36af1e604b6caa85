/*
 * Fills an EmulatorBase from one catalogue object of the portal, member by member in the struct's
 * order; every member but dependencies goes through required.
 */
#include "portal/emulatorbase.h"

#include "portal/jsonread.h"

namespace dadezo {

void from_json(const nlohmann::json &j, EmulatorBase &r)
{
    using jsonread::optional;
    using jsonread::required;
    required(j, "configtype", r.configtype);
    // The only member read with optional; the field starts as an empty std::optional.
    optional(j, "dependencies", r.dependencies);
    required(j, "description", r.description);
    required(j, "downloadurl", r.downloadurl);
    required(j, "emulatorid", r.emulatorid);
    required(j, "emulatortype", r.emulatortype);
    required(j, "execute", r.execute);
    required(j, "executeparam", r.executeparam);
    required(j, "keyconfig", r.keyconfig);
    required(j, "name", r.name);
    required(j, "setconfig", r.setconfig);
    required(j, "system", r.system);
    required(j, "updatetime", r.updatetime);
    required(j, "version", r.version);
}

} // namespace dadezo
