#pragma once
// Waiting in a test for something the GUI thread's queue brings: the queue is delivered until
// the condition holds. Needs a QCoreApplication.

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace lmtest {

// Delivers the queue until done() holds; false after about 15 s, a generous limit for a loaded
// machine.
inline bool waitUntil(const std::function<bool()> &done)
{
    for (int i = 0; i < 3000; ++i) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace lmtest
