#pragma once
// LoadingWidget: a page that takes the place of a covered widget (in the covered widget's parent
// layout) while a task runs on the program's thread pool. Code 200 puts the covered widget back;
// 272 shows "离线"; any other code shows the task's message (or "加载失败") with "重试", which runs
// the same task again. The wait is a nested event loop, so timers and input go on meanwhile.
//
// LoadingWidget2, the overlay over any widget, lives with the widgets (ui/widgets/loadingwidget2.h).
// GUI thread only.

#include "ui/widgets/loadingwidget2.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QLabel;
namespace Ui {
class LoadingWidget;
}

// A task for the loading page: (code, message), 200 meaning success.
using CbTask = std::function<std::pair<int, QString>()>;

class LoadingWidget : public QWidget
{
    Q_OBJECT
public:
    LoadingWidget(QWidget *covered, QWidget *parent = nullptr);
    ~LoadingWidget() override;

    // 0: the loading page with text (empty: "加载中"); 1: the failure page with text (empty:
    // "加载失败").
    void setState(int state, const QString &text);
    // The failure page's text as shown now.
    QString failureText() const;
    // True once the covered widget was put back.
    bool isDone() const { return m_done; }

public slots:
    // Stores the task and runs it from the event loop (nothing without a covered widget).
    void showLoading(CbTask task);

signals:
    // A run succeeded after a failed one (the user's retry): what the covered widget asked for
    // while the task was failing may need asking again.
    void recovered();

protected:
    void changeEvent(QEvent *event) override;

private:
    void runTask();

    Ui::LoadingWidget *ui;
    std::atomic<bool> m_done{false};
    QPointer<QWidget> m_covered;
    CbTask m_task;
    bool m_failed = false; // the last run failed
};
