#pragma once
// The values of the settings file, one field per key (text keys are UTF-8). A plain value type:
// AppConfig::snapshot hands out copies of it.

#include <string>
#include <vector>

struct AppSettings
{
    std::string RomPath;       // the game folder (absolute); downloads and the library live below it
    int ControlMode = 0;       // 0 automatic, 1 gamepad, 2 keyboard
    int LastMappingMode = 0;   // controller mode of the last launch: 0, 1 gamepad, 2 keyboard
    bool CheckUpdate = false;  // look for a new version shortly after start
    bool ShowKeyMapTips = false;
    bool Startup = false;      // start with the desktop session
    bool IsTray = false;       // closing the main window hides it to the tray
    bool NoTipModuleDownloadOfPc = false;
    bool LeftNavFolded = false;
    bool Maximized = false;
    int W = 0;                 // main window size when last closed
    int H = 0;
    int FirstRun = 0;          // 3 once an earlier installation has been taken over
    std::string SkipVersion;   // the version not to be offered again
    std::string AppVersion;    // the application version that last read the file
    int LeftNavIndex = 0;
    int Lang = 0;              // language of this run: 1 simplified Chinese, 2 English, 3 traditional
    int NextLang = 0;          // language for the next start: 0 follow the system, else as Lang
    std::vector<std::string> SearchHistories; // the last searches, at most 5
    std::string LastInteriorVersion;          // build identifier of the last start
    int Theme = 1;             // 0 follow the system, 1 light, 2 dark
    std::string LastDeviceId;
    std::string DiskDriveSN;   // cached disk serial (stored enciphered)
    std::string DiskCpuId;     // cached processor id (stored enciphered)
    int ShowMode = 1;          // layout of the game lists
    bool InitGamepadGuid = true;
    std::string Uid;           // [User] id of the anonymous registration
    std::string Ticket;        // [User] ticket of the anonymous registration (stored protected)

    bool operator==(const AppSettings &) const = default;
};
