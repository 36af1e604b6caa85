#pragma once

#include "db/rows.h"
#include "emulator/configcopyitem.h"
#include "emulator/launchparams.h"
#include "corekit/platform/process.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What an emulator is started with, filled by Emulator::onLaunch / launchWithParam; the started
// process (held through a pidfd) belongs to the caller, who waits on it.
struct LaunchRecord {
    std::string file;                                    // the executable
    std::string dir;                                     // working folder (the install folder)
    LaunchParams params;                                 // the arguments and their log text
    // Extra environment for the started child only (never the program's own), set by an adapter
    // before the start.
    std::vector<std::pair<std::string, std::string>> environment;
    std::shared_ptr<corekit::platform::Process> process; // set when the start succeeded
    corekit::platform::StartFailure startFailure = corekit::platform::StartFailure::None; // why not
};

// Adapter of one emulator row: knows the install folder, starts an executable, copies the user's
// configuration in and out around a run, and offers hooks that subclasses fill for emulators that
// need preparation. Made only by createEmulator / createEmulatorByType (emulatorfactory.h) for one
// run, and used by one thread at a time (the launch worker, or the GUI thread for a run from the
// settings dialog). Every operation accepts an empty ROM path (the emulator started without a game).
class Emulator {
public:
    // Stores the row and works out the install folder (see EmulatorUtil::getEmulatorDir). The
    // factory only makes adapters whose install folder is known.
    explicit Emulator(db::Emulator row);
    virtual ~Emulator();
    Emulator(const Emulator &) = delete;
    Emulator &operator=(const Emulator &) = delete;

    // Builds the parameters from the row's template and the ROM path and starts executable index.
    virtual bool onLaunch(const std::string &romPath, LaunchRecord &record, int index);
    // Starts executable index of the row with the given parameters in the install folder; on
    // success record.process holds the child. No subclass replaces it.
    virtual bool launchWithParam(const std::string &romPath, LaunchRecord &record, int index,
                                 const LaunchParams &params);
    // Copies the configuration items in (exportFlag false, before the run) or out (true, after
    // it) for the control mode (1 gamepad, 2 keyboard). False only when the lists cannot be read.
    virtual bool onCopyConfig(const std::string &romPath, bool exportFlag, int controlMode);
    virtual bool onLaunchBefore(const db::Game &game, const std::string &romPath);
    virtual bool onLaunchLater(const std::shared_ptr<corekit::platform::Process> &process, const db::Game &game,
                               const std::string &romPath);
    virtual bool onLaunchEnd(const db::Game &game, const std::string &romPath, std::uint32_t exitCode);

    // Ends every running process of the emulator's first executable whose program lies inside
    // the install folder. True when at least one was ended.
    bool killRunningInstances();

    // Turns the item's source and target in place into full paths (or a registry key) for one
    // direction of the copy. False when the item is to be skipped.
    bool resolveConfigItem(ConfigCopyItem &item, const std::string &romStem, const std::string &installDir,
                           bool exportFlag, int controlMode) const;

    const db::Emulator &row() const { return m_row; }
    const std::string &installDir() const { return m_installDir; }

    // The full path of executable index (relative entries resolved inside the install folder,
    // whatever the case of their letters); empty when the index is invalid, a relative entry
    // would leave the install folder, or an absolute entry lies outside the data folder (which
    // holds every emulator's install folder).
    std::string executablePath(int index) const;

protected:
    db::Emulator m_row;
    std::string m_installDir;
};
