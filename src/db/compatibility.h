#pragma once
// Takes over an installation of the earlier generation of the program, once: its settings file
// replaces the current one, its downloaded games become library rows that point at their
// existing folders, and its imported games are imported again. The setting FirstRun records the
// outcome (3: taken over; later starts do nothing).
//
// Threads: start-up calls compatibility() on the GUI thread right after DbUtil::init, before any
// other thread uses the database or the settings. Nothing is shown; log lines tell the course.

#include <string>

// Lets no error out: every failure ends in a log line.
void compatibility();

// The earlier installer's key name below the uninstall list (a deployment setting of the build).
std::string earlierInstallKey();
// The registry key (below HKEY_LOCAL_MACHINE) whose "InstallLocation" names the earlier folder.
std::string earlierInstallRegistryKey();
