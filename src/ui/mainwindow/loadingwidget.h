#pragma once
// LoadingWidget: a page that takes the place of a covered widget (in the covered widget's parent
// layout) while a task runs on the program's thread pool. Code 200 puts the covered widget back;
// 272 shows "离线"; any other code shows the task's message (or "加载失败") with "重试", which runs
// the same task again. The wait is a nested event loop, so timers and input go on meanwhile.
//
// LoadingWidget2: a translucent overlay with a spinner and a text over any widget, owned by the
// caller's holder (showOver). GUI thread only.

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

protected:
    void changeEvent(QEvent *event) override;

private:
    void runTask();

    Ui::LoadingWidget *ui;
    std::atomic<bool> m_done{false};
    QPointer<QWidget> m_covered;
    CbTask m_task;
};

class LoadingWidget2 : public QFrame
{
    Q_OBJECT
public:
    explicit LoadingWidget2(QWidget *parent);
    void setText(const QString &text);
    QString text() const;

    // Holds an overlay: deletes it when reset or destroyed, unless its parent took it first.
    struct Holder {
        QPointer<LoadingWidget2> overlay;
        Holder() = default;
        Holder(const Holder &) = delete;
        Holder &operator=(const Holder &) = delete;
        ~Holder() { reset(); }
        void reset() { delete overlay.data(); }
        LoadingWidget2 *get() const { return overlay.data(); }
    };

    // Lays a new overlay over parent, with text when not empty, shows it and hands it to holder
    // (replacing the one it held).
    static void showOver(Holder &holder, QWidget *parent, const QString &text = {});

private:
    QLabel *m_label;
};
