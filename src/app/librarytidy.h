#pragma once
// The library tidy of the start-up (about a second after the main window is made): installed
// emulators whose main executable is gone are marked not installed, installed games whose files
// are gone lose their row. Files on disk are never touched. Rows are kept, with a log line, when
// they cannot be checked: an emulator without executables, a game whose library folder is absent
// (an unplugged drive). Any thread (the database has its own lock).

namespace LibraryTidy {
void run();
}
