// Platform type names and emulator install folders.
#include "emulator/emulatorutil.h"

#include "utils/apppaths.h"

#include <QCoreApplication>

#include <map>

namespace {

const std::map<int, std::string> &typeNames()
{
    // Built once, safely against concurrent first use; the text for 0 keeps the language that
    // was active at that first use.
    static const std::map<int, std::string> names = {
        {0, QCoreApplication::translate("EmulatorUtil", "全部机种").toStdString()},
        {119, "PS"},  {120, "GBA"},  {121, "SFC"}, {122, "MD"},  {123, "MAME"},     {124, "GBC"},
        {125, "FC"},  {126, "ARCADE"}, {127, "NDS"}, {129, "PSP"}, {130, "N64"},    {131, "WSC"},
        {133, "DC"},  {138, "PC"},   {140, "WII"}, {142, "PS2"}, {146, "MAMEPLUS"}, {148, "PCE"},
    };
    return names;
}

// One plain folder name: not empty, not "." or "..", no separator, no control character.
bool isPlainName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

} // namespace

std::string EmulatorUtil::getTypeName(int emuType)
{
    const auto &names = typeNames();
    const auto it = names.find(emuType);
    return it == names.end() ? std::string() : it->second;
}

std::string EmulatorUtil::getEmulatorDir(int emuType, const std::string &name)
{
    const std::string type = getTypeName(emuType);
    if (type.empty() || !isPlainName(name))
        return {};
    return dataFolderPath + "/Emulator/" + type + "/" + name;
}
