#pragma once
// Start-up and shutdown of the program frame, as static functions called by main on the GUI
// thread in this order: anotherCopyRuns (before the application object), initPathAndLog,
// installCrashFilter, initEnv, then the event loop, unInitEnv and, for exit code 773, restart.

#include <QThreadPool>

namespace corekit::platform {
class InstanceGuard;
}

// The program's own thread pool, made by LmUtil::initEnv and never deleted.
extern QThreadPool *programThreadPool;

class LmUtil
{
public:
    // The exit code that asks main to start the program again.
    static constexpr int kRestartCode = 773;
    // The request a later copy sends to the running one: show its window.
    static constexpr quint32 kWakeMessage = 2024;

    // Takes the single-instance guard. When another copy holds it, that copy is sent the wake
    // request and the result is true: the caller ends with 0 without touching the data folder
    // or the log. When the guard cannot be had at all, start-up goes on without one.
    static bool anotherCopyRuns(corekit::platform::InstanceGuard &guard);

    // Fixes the data-folder paths, makes the settings object, starts the log, removes old log
    // files, makes the data folders, checks the game folder and routes Qt's messages to the log.
    static void initPathAndLog();

    // Installs the crash dump into dumpFilePath; the log gets "crashed!" after the dump.
    static void installCrashFilter();

    // Empties the temporary folder, empties the cache on a new build, sizes the thread pools.
    static void initEnv();

    // After the event loop: waits a bounded time for the pools and logs the end of the run.
    static void unInitEnv();

    // Gives up the guard and starts the program again, detached, without arguments and in the
    // same working folder. False when the new copy could not be started.
    static bool restart(corekit::platform::InstanceGuard &guard);

    // Makes SIGTERM and SIGINT end the event loop with 0, so the session's end or Ctrl+C run the
    // normal shutdown. Needs the application object.
    static void quitOnTerminationSignals();
};
