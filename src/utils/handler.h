#pragma once
// The GUI-thread runner: any thread hands a function to the GUI thread through Handler::runInMain.
//
// Threads: the one Handler is made by main on the GUI thread after the application object and
// lives until the process ends (held in handlerInstance, never deleted). runInMain may be called
// from any thread; functions posted by one thread run in their posting order.

#include <QObject>
#include <atomic>
#include <functional>

class Handler : public QObject
{
    Q_OBJECT
public:
    using Function = std::function<void()>;

    explicit Handler(QObject *parent = nullptr);

    // Runs fn on the GUI thread: at once when the caller is the GUI thread, else later. Before the
    // Handler exists, or for an empty function, the call is dropped with a warning.
    static void runInMain(Function fn);

signals:
    void coming(Handler::Function fn);

public slots:
    void exec(Handler::Function fn);
};

extern std::atomic<Handler *> handlerInstance;
