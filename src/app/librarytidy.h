#pragma once
// The library tidy of the start-up (about a second after the main window is made): installed
// emulators whose main executable is gone are marked not installed, installed games whose files
// are gone lose their row. Files on disk are never touched. Rows are kept, with a log line, when
// they cannot be checked: an emulator without executables, a game whose library folder is absent
// (an unplugged drive). Any thread (the database has its own lock). The window's step over it is
// MainWindow::tidyDb, which tells the rest of the program about the removed games.

#include <cstdint>
#include <vector>

namespace LibraryTidy {
// The ids of the games whose rows were deleted.
std::vector<std::int64_t> run();
}
