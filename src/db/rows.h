#pragma once
// The row records of the library database: one per table, plain values that every subsystem
// copies and passes by value. Text fields are UTF-8; list fields are stored as compact JSON text.
// Every field starts at its zero value (0, false, empty), so a new row is never half undefined.

#include <cstdint>
#include <string>
#include <vector>

namespace db {

// One game of the local library (table "Game").
struct Game {
    int64_t id = 0;                     // portal game id; imported games take ids below 1000000
    std::string icon;                   // image-host address or resource path
    std::string size;                   // size as displayed
    std::string name;                   // display name
    std::string save_menu;              // the game's folder
    std::vector<std::string> filenames; // the game's file names inside save_menu
    int32_t emu_type = 0;               // platform id
    int32_t type = 0;                   // origin: 1 portal, 2 imported
    int64_t update_time = 0;            // seconds since 1970-01-01 UTC
    bool installed = false;             // the game's files are present
    int32_t lang = 0;                   // language setting when the row was made
    std::string filename;               // portal archive name; not stored, empty after a read
    friend bool operator==(const Game &, const Game &) = default;
};

// One emulator the portal offers (table "Emulator").
struct Emulator {
    int64_t id = 0;
    std::string name;
    std::string version;
    std::string download_url;
    std::string update_time;
    std::string desc;
    bool installed = false;
    int64_t emu_type = 0;
    int32_t bit = 0;
    std::vector<std::string> executes; // executables inside the install folder; first is main
    std::string execute_param;         // launch-parameter template
    int64_t config_type = 0;
    std::string key_configs; // compact JSON array of configuration-copy items
    std::string set_configs;
    std::vector<std::string> dependencies; // runtime components, alternatives joined by "|"
};

// The stored summary of one download task (table "DownloadTask").
struct DownloadTask {
    int64_t id = 0;
    std::string name;
    int64_t downloaded_size = 0;
    int64_t total_size = 0;
    int32_t status = 0;
    std::string ico;
    int32_t item_type = 0; // 1 game, 2 emulator, 3 application update, 4 runtime component
    int32_t tid = 0;
    // The task's status text as last stored: a failure's reason, or what a finished task still
    // lacks (a component its installer left missing), so a restored finished row still says it.
    // Files of earlier versions get the column empty.
    std::string status_text;
};

} // namespace db
