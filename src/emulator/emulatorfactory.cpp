/*
 * Picks the adapter class for one emulator row and returns it as a shared pointer. A row whose
 * install folder cannot be worked out gets no adapter at all, so every adapter made here has a
 * usable install folder. The platform test comes first, then the emulator id, then other platform
 * tests, with the plain Emulator as the fallback.
 */
#include "emulator/emulatorfactory.h"

#include "db/dbutil.h"
#include "db/rows.h"
#include "emulator/emulator.h"
#include "emulator/dcemulator.h"
#include "emulator/emulatorutil.h"
#include "emulator/fbalphaemulator.h"
#include "emulator/fceuxpademulator.h"
#include "emulator/fusionpademulator.h"
#include "emulator/mameemulator.h"
#include "emulator/ndsemulator.h"
#include "emulator/pcemulator.h"
#include "emulator/project64pademulator.h"
#include "emulator/psemulator.h"

#include <spdlog/spdlog.h>

std::shared_ptr<Emulator> createEmulator(const db::Emulator &row)
{
    // Same check the Emulator constructor repeats; refusing here keeps an empty install folder out
    // of every adapter.
    if (EmulatorUtil::getEmulatorDir(static_cast<int>(row.emu_type), row.name).empty()) {
        SPDLOG_WARN("no emulator adapter for id {} type {} name {}: unknown platform or unusable name", row.id,
                    row.emu_type, row.name);
        return {};
    }
    // Checked before the id switch, so a platform-138 row gets PcEmulator even when its id has its
    // own case below.
    if (row.emu_type == 138)
        return std::make_shared<PcEmulator>(row);
    // Emulators with their own adapter, whatever their platform.
    switch (row.id) {
    case 1260001:
        return std::make_shared<FBAlphaEmulator>(row);
    // Two ids share the MAME adapter.
    case 1230001:
    case 1460001:
        return std::make_shared<MameEmulator>(row);
    case 1250001:
        return std::make_shared<FceuxPadEmulator>(row);
    case 1300001:
        return std::make_shared<Project64PadEmulator>(row);
    case 1220001:
        return std::make_shared<FusionPadEmulator>(row);
    default:
        break;
    }
    // Only reached by rows whose id has no adapter of its own.
    if (row.emu_type == 119)
        return std::make_shared<PsEmulator>(row);
    if (row.emu_type == 127)
        return std::make_shared<NdsEmulator>(row);
    if (row.emu_type == 133)
        return std::make_shared<DcEmulator>(row);
    return std::make_shared<Emulator>(row);
}

std::shared_ptr<Emulator> createEmulatorByType(int emuType)
{
    db::Emulator row;
    // On a failed lookup the default-built row is dropped, never passed on.
    if (!DbUtil::getEmulatorByType(emuType, row))
        return {};
    return createEmulator(row);
}
