/*
 * Fills the contact dialog from a record and turns each value into a copy action. The three copy
 * buttons and a left press on the QQ, e-mail or QQ group label all go through copyText, which puts
 * the label's whole text on the clipboard and shows a notice. The web site button passes its whole
 * text to openWebUrl. The labels show a fitted text, so fullText, not the visible text, is what
 * gets copied or opened.
 */
#include "ui/dialogs/contactusdialog.h"

#include "app/weburl.h"
#include "portal/records.h"
#include "ui/widgets/plaintext.h"
#include "ui_contactusdialog.h"
#include "utils/apputil2.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>

ContactUsDialog::ContactUsDialog(const dadezo::ContactInfo &info, QWidget *parent)
    : BaseDialog(parent), ui(new Ui::ContactUsDialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("联系我们"));
    initTitleBar(ui->wigTitleBar);
    // Cut to the dialog's width; copying and opening take the whole text.
    showFittedText(ui->lblEmail, QString::fromStdString(info.email));
    showFittedText(ui->lblQQ, QString::fromStdString(info.qq));
    showFittedText(ui->lblQQGroup, QString::fromStdString(info.qq_group));
    showFittedText(ui->btnWebSite, QString::fromStdString(info.website));
    const QIcon copy(QStringLiteral(":/icon/ic_copy_24px.svg"));
    for (QToolButton *button : {ui->tbCopyQQGroup, ui->tbCopyQQ, ui->tbCopyEmail})
        button->setIcon(copy);
    // The dialog watches these labels itself; eventFilter maps a left press on each to the
    // matching copy slot.
    for (QLabel *label : {ui->lblQQ, ui->lblEmail, ui->lblQQGroup})
        label->installEventFilter(this);
}

ContactUsDialog::~ContactUsDialog()
{
    delete ui;
}

void ContactUsDialog::copyText(const QString &text)
{
    // The notice below is shown whether or not a clipboard was available.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    AppUtil2::info(tr("复制成功"));
}

void ContactUsDialog::on_tbCopyEmail_clicked()
{
    copyText(fullText(ui->lblEmail));
}

void ContactUsDialog::on_tbCopyQQ_clicked()
{
    copyText(fullText(ui->lblQQ));
}

void ContactUsDialog::on_tbCopyQQGroup_clicked()
{
    copyText(fullText(ui->lblQQGroup));
}

void ContactUsDialog::on_btnWebSite_clicked()
{
    openWebUrl(fullText(ui->btnWebSite));
}

bool ContactUsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == ui->lblQQ)
            on_tbCopyQQ_clicked();
        else if (watched == ui->lblEmail)
            on_tbCopyEmail_clicked();
        else if (watched == ui->lblQQGroup)
            on_tbCopyQQGroup_clicked();
    }
    // The press is passed on, not consumed, so the label still receives it.
    return BaseDialog::eventFilter(watched, event);
}
