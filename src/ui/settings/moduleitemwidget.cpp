/*
 * Drives one component card: the constructor binds the install button to the component's item and
 * shows its first status, setStatus maps 0, 1 and every other value to a text, a style and a
 * button state, and the click handler starts a download task unless one is bound or already
 * queued. The installFinished signal that the dialog emits comes back to the card's own
 * onInstallFinished, which marks it installed.
 */
#include "ui/settings/moduleitemwidget.h"

#include "app/dialogseams.h"
#include "download/downloadmgr.h"
#include "ui/settings/cardstatus.h"
#include "ui/widgets/plaintext.h"
#include "ui_moduleitemwidget.h"

#include <QCoreApplication>
#include <spdlog/spdlog.h>

ModuleItemWidget::ModuleItemWidget(const dadezo::ModuleInfo &info, QWidget *parent)
    : QWidget(parent), module(info), ui(new Ui::ModuleItemWidget)
{
    ui->setupUi(this);
    showPlainText(this); // name and description come from the portal
    // Cut to the card, so a long name never squeezes the button.
    showFittedText(ui->lblName, QString::fromStdString(module.name));
    showWrappedText(ui->lblDesc, QCoreApplication::translate("LM", module.desc.c_str()));
    // An installed component is offered for repair.
    ui->btnInstall->getText = tr("下载");
    ui->btnInstall->launchText = tr("修复");
    ui->btnInstall->itemType = ITEM_MODULE;
    ui->btnInstall->typeId = static_cast<uint32_t>(module.id);
    // A status that is not set counts as 0, not installed.
    setStatus(static_cast<int>(module.status.value_or(0)));
    connect(this, &ModuleItemWidget::installFinished, this, &ModuleItemWidget::onInstallFinished);
}

ModuleItemWidget::~ModuleItemWidget()
{
    delete ui;
}

ProgressButton *ModuleItemWidget::installButton() const
{
    return ui->btnInstall;
}

void ModuleItemWidget::setStatus(int status)
{
    if (status == 0) {
        ui->lblStatus->setText(tr("未安装"));
        ui->lblStatus->setStyleSheet(QString::fromLatin1(cardstatus::kNotInstalledStyle));
        ui->btnInstall->setState(cardstatus::kNotInstalledButton);
    } else if (status == 1) {
        ui->lblStatus->setText(tr("已安装"));
        ui->lblStatus->setStyleSheet(QString::fromLatin1(cardstatus::kInstalledStyle));
        ui->btnInstall->setState(cardstatus::kInstalledButton);
    } else {
        ui->lblStatus->setText(tr("下载中"));
        ui->lblStatus->setStyleSheet(QString::fromLatin1(cardstatus::kDownloadingStyle));
        ui->btnInstall->setState(cardstatus::kDownloadingButton);
    }
}

void ModuleItemWidget::onInstallFinished()
{
    setStatus(1);
}

void ModuleItemWidget::on_btnInstall_clicked()
{
    ProgressButton *button = ui->btnInstall;
    // Example: in state Paused the click returns at once; in state Launch the task is removed and
    // the click goes on to start a new one.
    switch (button->state()) {
    case QProgressButton::Downloading:
    case QProgressButton::Paused:
    case QProgressButton::Extracting:
    case QProgressButton::Ready:
        return; // the button's own click handling
    case QProgressButton::Launch:
        button->removeTask(); // a repair starts a fresh task
        break;
    default:
        break;
    }
    // A task still bound after the switch stops the click here, so a button is never given a
    // second task.
    if (button->taskId != 0)
        return;
    DownloadMgr *mgr = DownloadMgr::instance();
    if (!mgr) {
        SPDLOG_WARN("no download manager: module {} not downloaded", module.name);
        return;
    }
    // A task for the same component already queued in the manager: the card only shows
    // downloading.
    if (mgr->isItemQueued(ITEM_MODULE, static_cast<int32_t>(module.id))) {
        SPDLOG_INFO("module {} already downloading, skip click", module.id);
        setStatus(2);
        return;
    }
    // A component whose name begins with VS2015-2022 asks for confirmation first, since its
    // install restarts the system; Cancel starts nothing.
    if (module.name.rfind("VS2015-2022", 0) == 0 &&
        AppDialogs::message(tr("提示"), tr("安装时，将会重启系统，确认安装？"), MessageIcon::Warning,
                            MessageButton::Ok, MessageButton::Cancel) != MessageButton::Ok)
        return;
    SPDLOG_INFO("download module {}...", module.name);
    // Downloading is shown before the task starts.
    setStatus(2);
    button->start(mgr->createModuleTask(module));
}
