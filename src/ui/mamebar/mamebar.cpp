#include "ui/mamebar/mamebar.h"

#include "emulator/mamebarhook.h"
#include "ui/mamebar/mamebarcontroller.h"

void registerMameControlBar()
{
    setMameBarHooks({[](corekit::platform::WindowId window) { MameBarController::instance().open(window); },
                     [] { MameBarController::instance().close(); }});
}
