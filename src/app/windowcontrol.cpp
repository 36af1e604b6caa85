/*
 * Keeps the registered main window in one global that windowControl returns.
 */
#include "app/windowcontrol.h"

namespace {
WindowControl *g_control = nullptr;
}

WindowControl *windowControl()
{
    return g_control;
}

void setWindowControl(WindowControl *control)
{
    g_control = control;
}
