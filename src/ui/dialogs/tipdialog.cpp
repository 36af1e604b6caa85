/*
 * Puts a hint's message and title into the form and reports its "不再提示" box.
 */
#include "ui/dialogs/tipdialog.h"

#include "ui_tipdialog.h"

TipDialog::TipDialog(QWidget *parent) : BaseDialog(parent), ui(new Ui::TipDialog)
{
    ui->setupUi(this);
}

TipDialog::~TipDialog()
{
    delete ui;
}

void TipDialog::setMessage(const QString &message)
{
    ui->lblMessage->setText(message);
}

bool TipDialog::noMoreTips() const
{
    return ui->cbNoTip->isChecked();
}

void TipDialog::setNoMoreTips(bool on)
{
    ui->cbNoTip->setChecked(on);
}

void TipDialog::setUp(const QString &title, const QString &message)
{
    setMessage(message);
    setWindowTitle(title);
    initTitleBar(ui->wigTitleBar);
    // Comes last, so the size takes in both the message and the title bar.
    adjustSize();
}

bool TipDialog::showTip(QWidget *parent, const QString &title, const QString &message)
{
    TipDialog dialog(parent);
    dialog.setUp(title, message);
    // The exec result is ignored.
    dialog.exec();
    return dialog.noMoreTips();
}
