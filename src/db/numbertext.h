#pragma once
// Whole numbers read from text the way the portal's ids and the earlier installation's columns
// were always read: blanks at the start are skipped, an optional sign is taken, then decimal
// digits up to the first other character; what follows is ignored.
//
// Failures raise std::invalid_argument (no digit) or std::out_of_range (too large), carrying the
// texts callers log and tests compare. Pure functions, any thread.

#include <cstdint>
#include <string_view>

namespace db {

// A 32-bit signed number. Errors: "invalid stoi argument", "stoi argument out of range".
int32_t readInt32(std::string_view text);

// An unsigned 64-bit number; a leading "-" negates it in unsigned arithmetic ("-1" gives the
// largest value). Errors: "invalid stoull argument", "stoull argument out of range".
uint64_t readUInt64(std::string_view text);

} // namespace db
