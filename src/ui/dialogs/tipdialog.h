#pragma once
// A hint with a "不再提示" check box. The caller sets message and title, builds the title bar,
// runs the dialog and stores the check box state in its setting; showTip does all of that but the
// storing. GUI thread only.

#include "ui/dialogs/basedialog.h"

namespace Ui {
class TipDialog;
}

class TipDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit TipDialog(QWidget *parent = nullptr);
    ~TipDialog() override;

    void setMessage(const QString &message);
    bool noMoreTips() const;
    void setNoMoreTips(bool on);

    // The steps of showTip before the modal run: title, title bar, message, sized to its content.
    void setUp(const QString &title, const QString &message);
    // Shows the hint modally (title, message, unticked box, sized to its content) and answers
    // whether "不再提示" was ticked when it closed, however it was closed.
    static bool showTip(QWidget *parent, const QString &title, const QString &message);

    Ui::TipDialog *form() const { return ui; }

private:
    Ui::TipDialog *ui;
};
