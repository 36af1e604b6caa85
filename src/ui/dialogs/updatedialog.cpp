#include "ui/dialogs/updatedialog.h"

#include "app/updatepackage.h"
#include "download/downloadmgr.h"
#include "ui/dialogs/inerttextdocument.h"
#include "ui_updatedialog.h"
#include "utils/apputil2.h"
#include "utils/appconfig.h"
#include "utils/handler.h"
#include "utils/lmutil.h"

#include "corekit/fileutil.h"

#include <QCoreApplication>
#include <QPalette>
#include <QPointer>
#include <QTextDocument>
#include <QThreadPool>
#include <spdlog/spdlog.h>

std::function<void()> UpdateDialog::exitForUpdate = [] { QCoreApplication::exit(0); };

UpdateDialog::UpdateDialog(dadezo::UpdateInfo info, QWidget *parent)
    : BaseDialog(parent), ui(new Ui::UpdateDialog), m_info(std::move(info))
{
    ui->setupUi(this);
    setWindowTitle(tr("发现新版本"));
    initTitleBar(ui->wigTitleBar);
    ui->btnOk->getText = tr("更新");
    ui->btnOk->setState(QProgressButton::Get);
    // Release notes from the update API: plain or rich text, told apart as Qt does. Rich notes
    // are drawn from their own text only (no file, resource, address or picture is loaded).
    ui->edtContent->setDocument(new InertTextDocument(ui->edtContent));
    const QString notes = QString::fromStdString(m_info.description);
    if (Qt::mightBeRichText(notes)) {
        // Links are not followed here; they take the text's colour (the default blue cannot be read
        // on the dark theme).
        ui->edtContent->ensurePolished();
        ui->edtContent->document()->setDefaultStyleSheet(
            QStringLiteral("a { color: %1; }").arg(ui->edtContent->palette().color(QPalette::Text).name()));
        ui->edtContent->setHtml(notes);
    } else {
        ui->edtContent->setPlainText(notes);
    }
    if (DownloadMgr *mgr = DownloadMgr::instance())
        connect(mgr, &DownloadMgr::taskStatusChanged, this, &UpdateDialog::onTaskStatusChanged, Qt::QueuedConnection);
}

UpdateDialog::~UpdateDialog()
{
    const int id = taskId();
    if (id >= 1)
        if (DownloadMgr *mgr = DownloadMgr::instance())
            mgr->remove(id);
    delete ui;
}

int UpdateDialog::taskId() const
{
    const QVariant value = ui->btnOk->property(kTaskIdProperty);
    return value.isValid() ? value.toInt() : 0;
}

void UpdateDialog::on_btnOk_clicked()
{
    DownloadMgr *mgr = DownloadMgr::instance();
    if (taskId() >= 1) {
        // The button pauses and resumes by itself; a failed download is tried again from here.
        if (mgr && ui->btnOk->state() == QProgressButton::Retry)
            mgr->resume(taskId());
        return;
    }
    if (!mgr)
        return;
    const std::string fileName = UpdatePackage::fileNameFromUrl(m_info.downloadurl);
    if (fileName.empty()) {
        SPDLOG_ERROR("update package address refused: {}", m_info.downloadurl);
        AppUtil2::error(tr("更新包地址无效"), this);
        return;
    }
    auto task = std::make_shared<DownloadTask>();
    task->id = ++mgr->lastTaskId;
    task->name = fmt::format("{}v{}", tr("露莫模拟器").toStdString(), m_info.version);

    auto item = std::make_shared<tagDownloadTaskItem>();
    item->id = 1;
    item->typeId = 0;
    item->isVolume = false;
    item->type = ITEM_UPDATE;
    item->urls.push_back(tagDownloadTaskItemUrl{m_info.downloadurl});
    item->fileName = fileName;
    item->saveMenu = UpdatePackage::folder();
    const size_t dot = fileName.rfind('.');
    item->extract = dot != std::string::npos && QString::fromStdString(fileName.substr(dot + 1)).toLower() == "zip";
    task->items.push_back(item);
    // The folder holds this package only, so the installer of an extracted one is found again.
    corekit::removePath(item->saveMenu);
    corekit::createDirectories(item->saveMenu);
    m_fileName = fileName;
    m_extract = item->extract;

    ui->btnOk->itemType = ITEM_UPDATE;
    ui->btnOk->typeId = 0;
    ui->btnOk->start(task);
    ui->btnOk->setProperty(kTaskIdProperty, static_cast<int>(task->id));
}

void UpdateDialog::onTaskStatusChanged(DownloadInfo info)
{
    const int id = taskId();
    if (id < 1 || info.id != id || info.status != FINISHED || m_starting)
        return;
    m_starting = true;
    // Checking and starting the installer blocks: the runner's first start makes its prefix (about
    // half a minute, with the runner notice in the window). A worker does it, and the GUI thread
    // learns the outcome; the dialog may be closed by then.
    const QPointer<UpdateDialog> self(this);
    const std::string fileName = m_fileName;
    const bool extract = m_extract;
    QThreadPool *pool = programThreadPool ? programThreadPool : QThreadPool::globalInstance();
    pool->start([self, fileName, extract] {
        QString error;
        const std::string installer = UpdatePackage::findInstaller(UpdatePackage::folder(), fileName, extract, &error);
        const bool started = !installer.empty() && UpdatePackage::verifyAndStart(installer, &error);
        Handler::runInMain([self, started, error] {
            if (self)
                self->m_starting = false;
            if (!started) {
                AppUtil2::error(error, self.data());
                return;
            }
            // The installer runs: the program ends so that it can be replaced, dialog or not.
            if (exitForUpdate)
                exitForUpdate();
        });
    });
}

void UpdateDialog::on_cbSkipVersion_clicked()
{
    const std::string version = ui->cbSkipVersion->isChecked() ? m_info.version : std::string();
    if (appConfig)
        appConfig->update([&version](AppSettings &s) { s.SkipVersion = version; });
}

void UpdateDialog::retranslateUi()
{
    ui->retranslateUi(this);
    ui->btnOk->getText = tr("更新");
}
