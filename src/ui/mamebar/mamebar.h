#pragma once
// The MAME control bar's entry points, and its connection to the MAME adapter (lm_emulator, which
// has no widgets): after registerMameControlBar() the adapter's queued open and close reach
// createMameControlBar and destroyMameControlBar. GUI thread only.

#include "corekit/platform/foreignwindows.h"

// Opens the bar over the MAME window, closing an open one first; nothing when the window no
// longer exists.
void createMameControlBar(corekit::platform::WindowId mameWindow);
// One tick: follows the MAME process's main window, hides or places the bar, or closes it when
// the MAME window is gone. The bar's own 50 ms timer calls it.
void syncMameControlBar();
// Closes the bar and clears its state; harmless when no bar is open.
void destroyMameControlBar();

// Called once at start-up.
void registerMameControlBar();
