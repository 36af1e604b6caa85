/*
 * Shows the shop's QR picture, fetched through the picture cache and scaled to its label with
 * corners of radius 8.
 */
#include "ui/dialogs/qrdialog.h"

#include "portal/portalurls.h"
#include "ui/widgets/downloaditemmgr.h"
#include "ui_qrdialog.h"
#include "utils/apputil2.h"

#include <QPointer>

QrDialog::QrDialog(QWidget *parent) : BaseDialog(parent), ui(new Ui::QrDialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("购买手柄"));
    initTitleBar(ui->wigTitleBar);
    // Holds the label weakly, so a picture arriving after the dialog is gone is dropped.
    DownloadItemMgr::load(gamepadQrUrl())->into([label = QPointer<QLabel>(ui->lblQr)](const QString &path) {
        if (!label)
            return;
        label->setPixmap(AppUtil2::roundedPixmap(QPixmap(path), label->size(), 8));
    });
}

QrDialog::~QrDialog()
{
    delete ui;
}

void QrDialog::retranslateUi()
{
    // The form's texts; the picture stays.
    setWindowTitle(QStringLiteral("QrDialog"));
    ui->lblWxScan->setText(tr("微信扫一扫"));
}
