#pragma once

// The working copy of DuckStation that PS games run in: kept in "DuckStation" inside the PS
// emulator's install folder and fed from the core the program carries in "cores/ps/duckstation"
// of its own folder. Prepares the copy before a run: portable marker, settings from the
// compiled-in template, runtime libraries, BIOS files, and the two settings that are forced.
// Made by the PS adapter for one launch on the launch worker; holds only its two folders.

#include <filesystem>

class DuckStationSetup
{
public:
    static constexpr const char *kExecutableName = "duckstation-qt-x64-ReleaseLTCG.exe";

    DuckStationSetup(std::filesystem::path programDir, std::filesystem::path installDir);

    // The copy is ready: copied again when its executable's digest differs from the core's
    // (an existing settings.ini always stays), then marker, runtime libraries and BIOS supplied.
    bool installBundledEmulator() const;

    std::filesystem::path coreDir() const;
    std::filesystem::path duckStationDir() const;
    std::filesystem::path executable() const;

    bool copyBiosFiles(const std::filesystem::path &duckStationDir) const;
    void ensureGpuAndPadSettings() const;
    void ensureVcRuntimeDlls(const std::filesystem::path &source, const std::filesystem::path &target) const;

    static bool copyDirectory(const std::filesystem::path &source, const std::filesystem::path &target);
    static bool ensurePortableConfig(const std::filesystem::path &duckStationDir);
    static void enableSecondPadIfNeeded(const std::filesystem::path &settingsPath);

    // The [Pad2] section that gives port 2 an analog controller on SDL pad 1.
    static const char *secondPadBlock();

private:
    std::filesystem::path m_programDir;
    std::filesystem::path m_installDir;
};
