#pragma once
// Drives a modal dialog from a test without ever blocking: onNextModal(action) waits (polling
// every 10 ms) for the next modal dialog to open and runs action on it; a dialog the action left
// open is rejected. Arm it before the call that runs exec().

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace lmtest {

inline void onNextModal(std::function<void(QDialog *)> action)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        action(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

} // namespace lmtest
