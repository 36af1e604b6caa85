#pragma once
// The program's main window, set by its constructor on the GUI thread. A guarded pointer: it
// reads as null before the window exists and again once the window is destroyed. GUI thread only.

#include <QPointer>
#include <QWidget>

extern QPointer<QWidget> mainWindowInstance;
