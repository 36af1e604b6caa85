#pragma once
// A main window that is there and does nothing: for the slots that act only while one exists.

#include "app/windowcontrol.h"

struct StubWindow : WindowControl {
    void minimizeWindow() override {}
    void setWindowMaximized(bool) override {}
    void closeWindow() override {}
    void startWindowDrag() override {}
    bool isWindowMaximized() const override { return false; }
    void wakeWindow() override {}
    QObject *windowObject() override { return nullptr; }
};
