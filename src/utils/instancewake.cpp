/*
 * Passes wake requests from later copies to a registered handler. A notifier on the guard's
 * listening descriptor reads each request, and only kWakeMessage counts. A request that comes
 * before any handler exists sets wakePending, which setWakeHandler uses up once.
 */
#include "utils/instancewake.h"

#include "corekit/platform/instanceguard.h"
#include "utils/lmutil.h"

#include <QSocketNotifier>

namespace {
std::function<void()> wakeHandler;
bool wakePending = false;

void wake()
{
    if (wakeHandler)
        wakeHandler();
    else
        wakePending = true;
}
} // namespace

InstanceWake::InstanceWake(corekit::platform::InstanceGuard &guard, QObject *parent) : QObject(parent)
{
    // A negative descriptor means no listener, so no notifier is made and no request can arrive.
    if (guard.listenFd() < 0)
        return;
    auto *notifier = new QSocketNotifier(guard.listenFd(), QSocketNotifier::Read, this);
    // The guard is captured by reference, so it must outlive this object.
    connect(notifier, &QSocketNotifier::activated, this, [&guard] {
        if (guard.acceptRequest() == LmUtil::kWakeMessage)
            wake();
    });
}

void InstanceWake::setWakeHandler(std::function<void()> handler)
{
    wakeHandler = std::move(handler);
    if (wakeHandler && wakePending) {
        // Several early requests collapse into one call, and the flag is cleared before that call.
        wakePending = false;
        wakeHandler();
    }
}
