#pragma once
// Program-wide paths of the per-user data folder, fixed once by LmUtil::initPathAndLog on the
// GUI thread before any other thread exists, and only read afterwards (UTF-8 text, "/" joins).

#include <string>

extern std::string dataFolderPath;  // $XDG_DATA_HOME/Lumora
extern std::string tmpFolderPath;   // data folder + "/tmp", emptied at each start
extern std::string cacheFolderPath; // data folder + "/cache", the portal's response cache
extern std::string configFilePath;  // data folder + "/lumora.cfg", the settings file
extern std::string dumpFilePath;    // data folder + "/Lumora.dmp", the crash dump

// The log folder of the data folder (used at start-up only).
std::string logFolderPath();

// Fixes every path above below the given data folder.
void setDataFolderPaths(const std::string &dataFolder);
