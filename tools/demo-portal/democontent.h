#pragma once
// The demo portal's catalogue, made by our own code when it starts: a dozen small games over
// several platforms (tiny ROM images, a PS disc with its cue sheet, an arcade ROM set, a PC game),
// their pictures, the emulator packages (each holding the demo emulator under the executable name
// its catalogue entry gives) and a runtime-component installer. Nothing is copied from anywhere.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace demo {

struct DemoGame {
    std::int64_t id = 0;
    std::string name;
    int platform = 0;          // emu_type
    std::string platformName;  // emulatorshortname
    std::string categoryId;
    std::string categoryName;
    std::string languageId;
    std::string description;
    std::string playurl;       // PC games: the file to start
    std::string archiveName;   // "<id>.zip"
    std::string archive;       // the ZIP bytes
    std::string archiveMd5;
    int hot = 0;               // order for "hot"
};

struct DemoEmulator {
    std::int64_t id = 0;
    int platform = 0;
    std::string name;
    std::string executable;
    std::vector<std::string> dependencies; // runtime component ids it needs
    std::string package;       // the ZIP bytes
};

struct DemoFile {
    std::string bytes;
    std::string contentType;
};

struct DemoContent {
    std::vector<DemoGame> games;
    std::vector<DemoEmulator> emulators;
    std::map<std::string, DemoFile> files; // served path ("/files/...", "/images/...") to content
    std::vector<std::pair<std::string, std::string>> categories; // id, name
    std::vector<std::pair<std::string, std::string>> languages;  // id, name
};

// Builds the whole catalogue. emulatorBinary is the demo emulator's file (packaged as every
// emulator); when it cannot be read the packages hold a small script instead.
DemoContent makeDemoContent(const std::string &emulatorBinary);

// Signs the component installer with osslsigncode (Authenticode over the script) using the given
// certificate and key; false (installer left unsigned) when that cannot be done.
bool signInstaller(DemoContent &content, const std::string &certFile, const std::string &keyFile);

// The served path of the component installer.
inline constexpr const char *kInstallerPath = "/files/modules/demo-runtime-setup.ps1";

// A ZIP archive of the given (name, bytes) entries; names may hold "/" folders.
std::string makeZip(const std::vector<std::pair<std::string, std::string>> &entries);

} // namespace demo
