#pragma once

// Cue sheets beside PS disc images: repair of FILE entries that name missing files, and the
// choice of a sheet over a bare image when DuckStation is started. Sheets are handled as bytes,
// so names in any encoding and the sheet's line ends survive a repair.
// Stateless; the launch worker calls these (any thread may).

#include <string>

class CueSheet
{
public:
    // Every cue sheet of the folder gets its FILE entries checked. A missing file is replaced by
    // the same name in another letter case, else by the first image of the folder that exists
    // among: the sheet's own base name with the missing name's extension, with .bin, .img, .iso,
    // then any .bin/.img/.iso of the folder (sorted by name). A sheet is rewritten only when an
    // entry changed, atomically, and the first rewrite keeps the original as "<name>.cue.bak".
    static void repairFolder(const std::string &folder);

    // The ROM path to start: for a .bin/.img/.iso ROM the cue sheet of the same base name beside
    // it when its first FILE entry exists, otherwise (and for every other ROM) the ROM itself.
    static std::string preferredPath(const std::string &romPath);
};
