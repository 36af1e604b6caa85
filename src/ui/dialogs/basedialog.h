#pragma once
// The base of every dialog of the program: a frameless modal QDialog that draws its own title bar
// (icon, title text and a close button) in the form's "wigTitleBar", is moved by the free area
// of that bar and resized by a 3-pixel border (FramelessHelper), opens centred on its parent's
// window, and re-applies its texts when the language changes.
//
// A dialog is made on its caller's stack: form, window title, initTitleBar(ui->wigTitleBar),
// then exec(). Subclasses override retranslateUi() where their form has texts, and may override
// showEvent (ending with BaseDialog::showEvent), eventFilter and done. GUI thread only.

#include "ui/dialogs/ibasewidget.h"

#include <QDialog>

class FramelessHelper;
class QLabel;
class TitleBarCtrlWidget;

class BaseDialog : public QDialog, public IBaseWidget
{
    Q_OBJECT
public:
    static constexpr int kResizeBorder = 3;

    explicit BaseDialog(QWidget *parent = nullptr);
    ~BaseDialog() override;

    // Builds the title bar inside titleBar (the form's empty "wigTitleBar"): icon label, the
    // window title as it is now (later title changes do not reach the bar) and the close button,
    // disabled when closeDisabled is set. Then every label of the dialog so far shows its text as
    // plain text (ui/widgets/plaintext.h), whenever that text is set. Call once, after setupUi
    // and setWindowTitle.
    void initTitleBar(QWidget *titleBar);

    void retranslateUi() override {}

    QLabel *titleIconLabel() const { return m_iconLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }

    // Made by initTitleBar (null before); children of the dialog.
    FramelessHelper *framelessHelper = nullptr;
    // Centre on the parent's window at the first show (cleared when that happened).
    bool centreOnFirstShow = true;
    // Escape is swallowed instead of rejecting the dialog.
    bool ignoreEscape = false;
    // The title bar's close button is built disabled.
    bool closeDisabled = false;
    TitleBarCtrlWidget *titleBarCtrl = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_iconLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
};
