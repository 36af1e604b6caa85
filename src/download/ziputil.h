#pragma once

// ZIP archives: extraction of downloaded games, emulators, components and the update package,
// and creation of the feedback bundle. Built on libarchive.
//
// Stateless: every function may run on any thread at the same time as the others. The download
// engine still extracts one archive at a time under its own lock, to spare the disk.

#include <QString>
#include <QStringList>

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
    };

    // Extracts the archive into folder, replacing files that exist there. A name ending in a
    // number ("game.zip.001") is the first of a split set: every sibling with the same stem and a
    // number of the same width is read, in name order, as one stream.
    // Nothing reaches the folder unless the whole archive reads without error.
    static bool extract(const QString &archive, const QString &folder);

    // The same for the volumes of a split archive given in order.
    static bool extract(const QStringList &volumes, const QString &folder);

    // Writes a new ZIP archive holding each file under its bare file name.
    static bool compress(const QStringList &files, const QString &output);

    // The volumes that extract(archive, ...) reads, in order; the archive alone when it is not
    // part of a numbered set.
    static QStringList volumeSet(const QString &archive);
};
