/*
 * Fills the about dialog's texts once in the constructor, from the build information and today's
 * date. The dialog owns the generated form and deletes it in the destructor.
 */
#include "ui/dialogs/aboutdialog.h"

#include "ui_aboutdialog.h"
#include "utils/buildinfo.h"

#include <QDate>

AboutDialog::AboutDialog(QWidget *parent) : BaseDialog(parent), ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    // The title is set before initTitleBar, because the title bar copies windowTitle() when it is
    // built.
    setWindowTitle(tr("关于"));
    initTitleBar(ui->wigTitleBar);
    ui->lbl->setPixmap(QPixmap(QStringLiteral(":/icon/lumora.png")));
    ui->lblVersion->setText(QStringLiteral("%1 v%2").arg(QCoreApplication::translate("LM", "露莫模拟器"),
                                                          QString::fromUtf8(appVersion)));
    ui->lblBuild->setText(tr("内部版本号 %1 %2 构建").arg(QString::fromUtf8(buildTime),
                                                          QString::fromUtf8(interiorVersion)));
    // The year is taken once, when the dialog is built; a dialog left open past New Year keeps the
    // old year.
    ui->lblRights->setText(rightsNotice(QDate::currentDate().year()));
    adjustSize();
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

QString AboutDialog::rightsNotice(int year)
{
    return tr("版权所有 © 露莫模拟器 2021-%1").arg(year);
}

void AboutDialog::retranslateUi()
{
    // The form's own texts only; what the constructor filled in stays.
    setWindowTitle(QStringLiteral("Dialog"));
    ui->btnClose->setText(tr("关闭"));
}
