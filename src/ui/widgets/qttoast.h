#pragma once
// The toast: a short message that slides in at the top of a widget, stays 3000 ms, slides out and
// deletes itself. GUI thread only; other code shows toasts through AppUtil2, whose presenter
// registerToastPresenter installs.

#include <QString>
#include <QWidget>

class QtToast : public QWidget
{
public:
    enum Type { Info = 0, Success = 1, Warning = 2, Error = 3 };
    static constexpr int kDurationMs = 3000;
    static constexpr int kSlideMs = 100;

    // A toast over parent (a child widget); without parent it is a small frameless window at the
    // top of the primary screen. theme 2 selects the dark look, any other value the light one.
    QtToast(const QString &text, int type, int theme, QWidget *parent);

    // Shows the toast and runs its animation; the toast deletes itself at the end.
    void popup();

    static void showInfo(QWidget *parent, const QString &text, int theme);
    static void showSuccess(QWidget *parent, const QString &text, int theme);
    static void showWarning(QWidget *parent, const QString &text, int theme);
    static void showError(QWidget *parent, const QString &text, int theme);
    static void showToast(int type, QWidget *parent, const QString &text, int theme);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont toastFont() const;

    QString text_;
    int type_;
    int duration_ = kDurationMs;
    int theme_;
};

// Makes AppUtil2's toasts show as QtToast: over the given widget while it exists, else over the
// main window, else without parent. Called once by main on the GUI thread.
void registerToastPresenter();
