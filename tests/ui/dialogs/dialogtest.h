#pragma once
// Shared pieces of the dialog tests: toasts recorded instead of shown, and the event queue run
// until a condition holds.

#include "eventwait.h"
#include "utils/apputil2.h"
#include "utils/handler.h"

#include <QString>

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

} // namespace lmtest
