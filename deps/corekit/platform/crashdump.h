#pragma once
// The crash dump (in place of the Windows unhandled-exception filter and minidump writer):
// handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, running on an alternate stack, and a
// std::terminate handler write a text dump (signal, fault address, thread, backtrace, the
// process's memory map) with async-signal-safe calls only. Then the notice callback runs (the
// program logs there, after the dump, so a crash inside the logger still leaves a dump); then the
// signal's default action is restored and the signal raised again, so the process ends as a crash.
// One dump file: a later crash replaces it.
//
// Threads: set up once by main on the GUI thread; the handlers run on the crashing thread. A
// second thread crashing while a dump is being written waits for the first to end the process.

#include <string>

namespace corekit::platform {

// Called after the dump, with whether the dump file could be written.
using CrashNotice = void (*)(bool dumpWritten);

// The dump file's path (UTF-8); copied, so it may be set before or after installCrashHandler.
void setMinidumpPath(const std::string &path);

// Installs the signal handlers and the terminate handler.
void installCrashHandler(CrashNotice notice);

} // namespace corekit::platform
