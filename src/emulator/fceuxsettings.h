#pragma once

// The default settings table of FCEUX's configuration file (see fceuxconfig.h).

#include "emulator/fceuxconfig.h"

#include <cstddef>
#include <vector>

// Size of one button-binding record; bytes 20 to 35 of a record name the bound device.
inline constexpr std::size_t kFceuxButtonRecordSize = 84;
inline constexpr std::size_t kFceuxGuidOffset = 20;
inline constexpr int kFceuxButtonsPerPad = 10;

// Every named setting at its default, text settings first, then by size.
std::vector<FceuxConfig::Setting> fceuxDefaultSettings();
