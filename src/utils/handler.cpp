/*
 * Hands functions to the GUI thread. runInMain finds the one Handler through handlerInstance. exec
 * runs the function directly on the application's thread; on any other thread it emits coming, and
 * the constructor's queued connection delivers that back to exec in the Handler's own thread.
 */
#include "utils/handler.h"

#include <QCoreApplication>
#include <QThread>
#include <spdlog/spdlog.h>

std::atomic<Handler *> handlerInstance{nullptr};

Handler::Handler(QObject *parent) : QObject(parent)
{
    // The queued connection must copy the function into an event, which needs the type registered
    // under this exact name.
    qRegisterMetaType<Handler::Function>("Handler::Function");
    connect(this, &Handler::coming, this, &Handler::exec, Qt::QueuedConnection);
}

void Handler::runInMain(Function fn)
{
    Handler *handler = handlerInstance.load();
    if (!handler) {
        SPDLOG_WARN("not initialized.");
        return;
    }
    handler->exec(std::move(fn));
}

void Handler::exec(Function fn)
{
    if (!fn) {
        SPDLOG_WARN("empty function dropped.");
        return;
    }
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        fn();
    else
        emit coming(std::move(fn));
}
