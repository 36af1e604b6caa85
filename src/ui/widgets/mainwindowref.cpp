/*
 * Defines the guarded main-window pointer, null until the window sets it.
 */
#include "ui/widgets/mainwindowref.h"

QPointer<QWidget> mainWindowInstance;
