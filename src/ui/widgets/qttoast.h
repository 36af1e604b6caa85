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
    static constexpr int kEdge = 8; // the room between the toast and its window's top and sides

    // A toast over parent (a child widget); without parent it is a small frameless window at the
    // top of the primary screen. theme 2 selects the dark look, any other value the light one.
    // The text shows in one line, or in the lines that keep the toast within its window (or
    // screen) when one line would be wider.
    QtToast(const QString &text, int type, int theme, QWidget *parent);

    // Shows the toast and runs its animation; the toast deletes itself at the end.
    void popup();

    // The text as it is drawn: the lines it is broken into, joined by "\n".
    QString shownText() const { return shown_; }

    static void showInfo(QWidget *parent, const QString &text, int theme);
    static void showSuccess(QWidget *parent, const QString &text, int theme);
    static void showWarning(QWidget *parent, const QString &text, int theme);
    static void showError(QWidget *parent, const QString &text, int theme);
    static void showToast(int type, QWidget *parent, const QString &text, int theme);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont toastFont() const;
    QRect area() const; // the parent's rectangle, or the screen's available one
    void fitText();     // the lines shown and the toast's size for them

    QString text_;
    QString shown_; // text_, broken into lines when one line would not fit
    int type_;
    int duration_ = kDurationMs;
    int theme_;
};

// Makes AppUtil2's toasts show as QtToast: over the given widget while it exists, else over the
// main window, else without parent. Called once by main on the GUI thread.
void registerToastPresenter();
