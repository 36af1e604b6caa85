// EmulatorUtil::updateEmulators: the local emulator table in line with the portal's list.
#include "emulator/emulatorutil.h"

#include "db/dbutil.h"
#include "portal/lmhttp.h"
#include "utils/handler.h"

#include <spdlog/spdlog.h>

namespace {

// One portal record into its row. GUI thread.
void storeEmulator(const dadezo::EmulatorBase &record)
{
    db::Emulator row;
    switch (DbUtil::findById(record.emulatorid, row)) {
    case DbRead::Found:
        break;
    case DbRead::NotFound:
        row = db::Emulator{}; // a new emulator: not installed
        break;
    case DbRead::Failed:
        // Written as new it would lose its installed flag and be downloaded again.
        SPDLOG_WARN("updateEmulators. emulator {} cannot be read, skipped", record.emulatorid);
        return;
    }
    const bool changed = record.version != row.version || record.updatetime != row.update_time;
    try {
        DbUtil::toDbEmulator(record, row);
    } catch (const std::exception &e) {
        SPDLOG_WARN("updateEmulators. emulator {} skipped: {}", record.emulatorid, e.what());
        return;
    }
    if (changed)
        row.installed = false;
    DbUtil::replace(row);
}

} // namespace

int EmulatorUtil::updateEmulators(const std::shared_ptr<std::string> &msg)
{
    auto catalogue = std::make_shared<EmulatorCatalogue>();
    const int result = LMHttp::getEmulators(*catalogue, msg);
    if (result != 1)
        return result;
    Handler::runInMain([catalogue] {
        for (const auto &[group, records] : *catalogue)
            for (const dadezo::EmulatorBase &record : records)
                storeEmulator(record);
    });
    return 1;
}
