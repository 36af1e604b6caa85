#pragma once
// The settings object: every key of the settings file lumora.cfg (an INI file, sections "Set"
// and "User") as a field, read at start-up and written whole after every change.
//
// Threads: one object, made on the GUI thread at start-up and held in appConfig until the process
// ends. It has one lock, taken by load, save, update and snapshot, so a change and its save are
// one unit and a load can never drop a value another thread has just saved.
//  - On the GUI thread, fields may be read directly (appConfig->Theme).
//  - Any thread changes settings only through update(), which applies the change and saves the
//    file under the lock; other threads read through snapshot().
//  - load() rereads the file (update check, page settings, migration); it keeps this run's Lang.
//
// RomPath is kept as stored, whether or not the folder is usable now (an unplugged drive comes
// back): the window checks it at start-up and lets the user choose (db/gamefolder.h).

#include "utils/appsettings.h"

#include <functional>
#include <mutex>
#include <string>

class AppConfig : public AppSettings
{
public:
    // Sets the defaults and loads the file at path (the program passes configFilePath).
    explicit AppConfig(std::string path);

    // Reads every key of the file (missing keys and a missing file give the defaults).
    void load();
    // Writes every key; the file is replaced in one step. False when it cannot be written (the
    // object keeps its values, the file its old content).
    bool save();
    // Applies change to the fields and saves them, as one unit.
    bool update(const std::function<void(AppSettings &)> &change);
    // A copy of the current values.
    AppSettings snapshot() const;

    const std::string &path() const { return path_; }

    // The default game folder: $HOME/Games.
    static std::string defaultRomPath();

private:
    mutable std::recursive_mutex mutex_;
    std::string path_;
    bool loaded_ = false;
};

// The program's settings object; null until start-up has made it.
extern AppConfig *appConfig;
