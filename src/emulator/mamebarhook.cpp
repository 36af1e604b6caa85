/*
 * Keeps the registered bar hooks under a mutex and posts their calls to the application object's
 * thread as queued invocations. A hook is looked up when the queued call runs, not when it is
 * queued, so a registration made in between takes effect.
 */
#include "emulator/mamebarhook.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <mutex>

namespace {

std::mutex g_mutex;
MameBarHooks g_hooks;

MameBarHooks hooks()
{
    std::lock_guard lock(g_mutex);
    return g_hooks;
}

void queue(std::function<void()> call)
{
    // Without an application object the call is dropped.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

} // namespace

void setMameBarHooks(MameBarHooks hooks)
{
    std::lock_guard lock(g_mutex);
    g_hooks = std::move(hooks);
}

void queueMameBarOpen(corekit::platform::WindowId window)
{
    queue([window] {
        if (auto open = hooks().open)
            open(window);
    });
}

void queueMameBarClose()
{
    queue([] {
        if (auto close = hooks().close)
            close();
    });
}
