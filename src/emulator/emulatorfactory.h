#pragma once

#include <memory>

namespace db {
struct Emulator;
}
class Emulator;

// The adapter for one emulator row, chosen by its platform and emulator id: platform 138 (PC)
// first, then the emulator ids with their own adapter, then platforms 119, 127 and 133, else the
// plain adapter. Empty (with a warning) when the row's platform is not known or its name cannot
// be an install folder. Any thread; the caller keeps the only reference for one run.
std::shared_ptr<Emulator> createEmulator(const db::Emulator &row);

// The adapter for the first emulator row of the platform in the database; empty when there is
// none (the database logs it) or createEmulator gives none.
std::shared_ptr<Emulator> createEmulatorByType(int emuType);
