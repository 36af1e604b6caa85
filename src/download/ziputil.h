#pragma once

// ZIP archives: extraction of downloaded games, emulators, components and the update package,
// and creation of the feedback bundle. Built on libarchive.
//
// Every function may run on any thread at the same time as the others; the only state is the
// free-space margin and probe below. The download engine still extracts one archive at a time
// under its own lock, to spare the disk.
//
// An archive may hold far more than it weighs (a 1 MB archive can unpack to gigabytes). The
// extraction therefore asks for the free space of the target's disk before its first bytes and
// after every 16 MiB it writes, and stops before the space left would fall under a safety margin of
// 256 MiB: room for the system, the program's database, settings and log, and what the
// emulator writes when the game runs. When the caller knows the size of the contents (declared
// by the portal), writing more than that stops it too.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class ZipUtil {
public:
    // Codes of the error log line "{}. code {}". Data and CRC errors mean a damaged download:
    // the archive is deleted so that the next attempt fetches it again.
    enum Code {
        Ok = 0,
        Unsupported = 1, // encrypted entry or unknown compression method
        DataError = 2,   // damaged or truncated compressed data
        CrcError = 3,
        NotArchive = 4,  // the file is not a ZIP archive (or cannot be opened); it is kept
        UnsafeEntry = 5, // a link, a name that leads outside the target folder, or one deeper or
                         // longer than the limits (archivepaths.h, and the system's path length)
        WriteError = 6,  // the target folder could not be written
        NoSpace = 7,     // the disk's free space would fall under the safety margin
        TooLarge = 8,    // the contents pass the size the caller declared
    };

    // Extracts the archive into folder, replacing files that exist there. A name ending in a
    // number ("game.zip.001") is the first of a split set: every sibling with the same stem and a
    // number of the same width is read, in name order, as one stream.
    // Nothing reaches the folder unless the whole archive reads without error; the staging folder
    // beside it goes whatever happens. result (when given) receives the code; declaredSize, when
    // not 0, is the most the contents may hold in bytes.
    static bool extract(const QString &archive, const QString &folder, Code *result = nullptr,
                        std::uint64_t declaredSize = 0);

    // The same for the volumes of a split archive given in order.
    static bool extract(const QStringList &volumes, const QString &folder, Code *result = nullptr,
                        std::uint64_t declaredSize = 0);

    // Writes a new ZIP archive holding each file under its bare file name, readable by its owner
    // only (it carries the user's log and crash dump).
    static bool compress(const QStringList &files, const QString &output);

    // The volumes that extract(archive, ...) reads, in order; the archive alone when it is not
    // part of a numbered set.
    static QStringList volumeSet(const QString &archive);

    // Removes the staging folders that extractions killed mid-way left directly inside folder
    // (".<target name>.extract-" and six letters or digits, beside each extraction's target),
    // with all they hold, logging each; returns how many went. Links and files of such a name
    // stay. Only while no extraction into that folder runs (the program's start).
    static int removeStagingLeftovers(const std::string &folder);

    // --- Settings (tests set small ones) ------------------------------------------------------------
    using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::string &folder)>;
    static constexpr std::uint64_t kDefaultFreeSpaceMargin = 256ull << 20;
    static void setFreeSpaceMargin(std::uint64_t bytes);
    // How the free space of a folder's disk is found; an empty probe restores the system's
    // (corekit::platform::freeDiskSpace). A probe without an answer lets the extraction go on.
    static void setFreeSpaceProbe(FreeSpaceProbe probe);
};
