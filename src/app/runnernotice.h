#pragma once
// The notice in the window while the Windows-compatibility runner prepares its prefix (the first
// start of a Windows program makes it: 20 to 30 seconds in which nothing else would show).

namespace RunnerNotice {

// From now on, each preparation lays the busy overlay with "the Windows layer is being prepared"
// over the main window (windowControl()) until it ends. Preparations run on workers; the overlay
// is handled on the GUI thread (Handler::runInMain). Call once, on the GUI thread.
void install();

} // namespace RunnerNotice
