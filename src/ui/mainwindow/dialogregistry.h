#pragma once
// Puts the window layer's dialogs behind the dialog seams (app/dialogseams.h): the message box,
// the input and tip dialogs, the download source dialog, the list chooser and the system's file
// and folder choosers, each modal over the main window (none before it exists). Seams whose dialogs come later (settings,
// game information, the native update dialog) are left as they are. Called once by main, right
// after the application object; tests put their own seams in place instead.

void registerDialogSeams();
