#pragma once
// Connects the MAME adapter (lm_emulator, which has no widgets) to the control bar: after
// registerMameControlBar() the adapter's queued open and close reach MameBarController.
// Called once at start-up on the GUI thread.

void registerMameControlBar();
