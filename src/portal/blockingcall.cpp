#include "portal/blockingcall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <mutex>

#include "utils/lmutil.h"

namespace lmportal::blocking {

namespace {

std::atomic<QThreadPool *> testPool{nullptr};

// What the job and the waiting caller share. The loop pointer is cleared (under the mutex) before
// the loop is destroyed, so the job posts only to a living loop; Qt then discards posted calls of
// a loop destroyed later.
struct Gate {
    std::mutex mutex;
    QEventLoop *loop = nullptr;
    bool delivered = false; // written and read on the caller's thread only
};

} // namespace

QThreadPool *pool()
{
    if (QThreadPool *p = testPool.load())
        return p;
    return programThreadPool ? programThreadPool : QThreadPool::globalInstance();
}

void setPoolForTesting(QThreadPool *p) { testPool.store(p); }

bool runsDirectly()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return true;
    QThread *thread = QThread::currentThread();
    return thread != app->thread() && thread->loopLevel() == 0;
}

bool waitFor(std::function<void()> work)
{
    auto gate = std::make_shared<Gate>();
    QEventLoop loop;
    gate->loop = &loop;
    pool()->start([gate, work = std::move(work)] {
        work();
        std::lock_guard lock(gate->mutex);
        if (!gate->loop)
            return;
        QMetaObject::invokeMethod(
            gate->loop,
            [gate] {
                gate->delivered = true;
                std::lock_guard inner(gate->mutex);
                if (gate->loop)
                    gate->loop->quit();
            },
            Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::AllEvents);
    {
        std::lock_guard lock(gate->mutex);
        gate->loop = nullptr;
    }
    return gate->delivered;
}

} // namespace lmportal::blocking
