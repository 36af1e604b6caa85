/*
 * Holds the per-user paths as plain globals. setDataFolderPaths derives each one by appending a
 * fixed name to the data folder.
 */
#include "utils/apppaths.h"

std::string dataFolderPath;
std::string tmpFolderPath;
std::string cacheFolderPath;
std::string configFilePath;
std::string dumpFilePath;

// Built on each call from dataFolderPath, so before setDataFolderPaths runs it gives just "/logs".
std::string logFolderPath() { return dataFolderPath + "/logs"; }

void setDataFolderPaths(const std::string &dataFolder)
{
    dataFolderPath = dataFolder;
    tmpFolderPath = dataFolder + "/tmp";
    cacheFolderPath = dataFolder + "/cache";
    configFilePath = dataFolder + "/lumora.cfg";
    dumpFilePath = dataFolder + "/Lumora.dmp";
}
