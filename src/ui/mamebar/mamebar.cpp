/*
 * Free-function entry points that forward to the single MameBarController; registerMameControlBar
 * gives the open and close functions to the MAME adapter as its hooks.
 */
#include "ui/mamebar/mamebar.h"

#include "emulator/mamebarhook.h"
#include "ui/mamebar/mamebarcontroller.h"

void createMameControlBar(corekit::platform::WindowId mameWindow)
{
    MameBarController::instance().open(mameWindow);
}

void syncMameControlBar()
{
    MameBarController::instance().sync();
}

void destroyMameControlBar()
{
    MameBarController::instance().close();
}

void registerMameControlBar()
{
    setMameBarHooks({&createMameControlBar, &destroyMameControlBar});
}
