#pragma once
// The MAME control bar lives in the UI layer, which this library must not reach; the program
// registers the bar's open and close here at start-up, and the MAME adapter queues them to the
// GUI thread. Without registered hooks (tests, tools) the queued calls do nothing.

#include "corekit/platform/foreignwindows.h"

#include <functional>

struct MameBarHooks
{
    std::function<void(corekit::platform::WindowId)> open;
    std::function<void()> close;
};

// GUI thread, at start-up (or in a test before the adapter runs).
void setMameBarHooks(MameBarHooks hooks);

// Any thread: runs the registered open or close on the GUI thread, in the order queued.
void queueMameBarOpen(corekit::platform::WindowId window);
void queueMameBarClose();
