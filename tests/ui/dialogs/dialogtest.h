#pragma once
// Shared pieces of the dialog tests: toasts recorded instead of shown, and the event queue run
// until a condition holds.

#include "utils/apputil2.h"
#include "utils/handler.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace lmtest {

// Records every toast (type and text) while it lives; brings the GUI-thread runner toasts go
// through.
class ToastRecorder
{
public:
    ToastRecorder()
    {
        handlerInstance = &handler;
        AppUtil2::setToastPresenter([this](int type, QObject *, const QString &text, int) {
            toasts.emplace_back(type, text);
        });
    }
    ~ToastRecorder()
    {
        AppUtil2::setToastPresenter({});
        handlerInstance = nullptr;
    }
    ToastRecorder(const ToastRecorder &) = delete;
    ToastRecorder &operator=(const ToastRecorder &) = delete;

    Handler handler;
    std::vector<std::pair<int, QString>> toasts;
};

// Delivers the GUI thread's queue until done() holds; false after about 15 s.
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
