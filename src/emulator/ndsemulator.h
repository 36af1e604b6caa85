#pragma once

#include "emulator/emulator.h"

// Adapter of the NDS platform (127): the plain adapter's behaviour under its own name.
class NdsEmulator : public Emulator {
public:
    using Emulator::Emulator;
};
