#pragma once

#include <string>

// Helpers of the PC-game launch (EmulatorUtil::launchPcGame). They only read folders, apart
// from ensurePcGameDependencies, which may copy a library into the game folder and run an OpenAL
// installer. Any thread; the launch worker calls them.

// Makes "OpenAL32.dll" present in the game folder when it can: from the Windows system folder,
// after running an "oalinst.exe" found in the folder tree, or from a "soft_oal.dll" the game
// brings. Logs what it did; never stops the launch.
void ensurePcGameDependencies(const std::string &gameDir);

// The first of {Windows folder}/SysWOW64/OpenAL32.dll and .../System32/OpenAL32.dll that exists
// (letter case ignored) into path, the Windows folder being corekit::platform::windowsFolder
// (LM_WINDOWS_DIR, else the compatibility runner's prefix); false when neither exists.
bool findSystemOpenAl(std::string &path);

// The first file below folder whose lower-cased name equals lowerName: the folder's own files
// first, then each sub-folder, down to five levels below the folder (depth 0 is the folder).
std::string findFileRecursive(const std::string &folder, const std::string &lowerName, int depth);

// The file name of the first ".exe" of the folder whose name holds "flash" (any case); "" if none.
std::string findFlashPlayerExe(const std::string &gameDir);

// The file name of the one ".swf" of the folder; "" when there is none or more than one.
std::string findSwfFile(const std::string &gameDir);
