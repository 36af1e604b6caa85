#pragma once
// The running copy's side of the single-instance guard: it accepts the wake requests of later
// copies and hands them to the main window, which registers a wake handler when it exists; a
// request that comes earlier is kept until then.
//
// Threads: GUI thread only. Made by main after the application object; lives as long as the guard.

#include <QObject>
#include <functional>

namespace corekit::platform {
class InstanceGuard;
}

class InstanceWake : public QObject
{
public:
    explicit InstanceWake(corekit::platform::InstanceGuard &guard, QObject *parent = nullptr);

    // What a wake request does (the main window shows and activates itself). A request that
    // arrived before a handler was set runs the handler at once. An empty handler unregisters.
    static void setWakeHandler(std::function<void()> handler);
};
