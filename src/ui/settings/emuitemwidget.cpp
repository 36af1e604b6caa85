/*
 * Builds and drives one emulator card. initView fills the texts and icons once and hands over to
 * refreshStatus, which is called again after every state change (uninstall here, a finished
 * download through the dialog) to swap between the download button and the tool buttons. The
 * download, reset, open and uninstall actions all work from the card's `emulator` copy and, for
 * files, from the folder that getEmulatorDir gives for its type and name. The settings button runs
 * the emulator on a worker thread and comes back through a queued call that finds the card through
 * a QPointer.
 */
#include "ui/settings/emuitemwidget.h"

#include "app/dialogseams.h"
#include "app/signalmgr.h"
#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "db/gameutil.h"
#include "download/downloadmgr.h"
#include "emulator/emulator.h"
#include "emulator/emulatorfactory.h"
#include "emulator/emulatorutil.h"
#include "emulator/launchsequence.h"
#include "ui/settings/cardstatus.h"
#include "ui/widgets/plaintext.h"
#include "ui_emuitemwidget.h"
#include "utils/lmutil.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <spdlog/spdlog.h>

#include <mutex>

EmuItemWidget::EmuItemWidget(const db::Emulator &row, QWidget *parent)
    : QWidget(parent), emulator(row), ui(new Ui::EmuItemWidget)
{
    ui->setupUi(this);
    showPlainText(this); // name, version and description come from the portal
    initView();
    adjustSize();
}

EmuItemWidget::~EmuItemWidget()
{
    delete ui;
}

ProgressButton *EmuItemWidget::downloadButton() const
{
    return ui->btnDownload;
}

void EmuItemWidget::initView()
{
    // An empty folder name for the type shows the placeholder text instead; e.g. name X on a type
    // whose folder is Y reads X(Y).
    const std::string folder = GameUtil::platformFolderName(emulator.emu_type);
    // Cut to the card, so a long name never squeezes the buttons.
    showFittedText(ui->lblName, folder.empty() ? QStringLiteral("UNKNOW")
                                               : QStringLiteral("%1(%2)").arg(QString::fromStdString(emulator.name),
                                                                              QString::fromStdString(folder)));
    showFittedText(ui->lblVersion, QStringLiteral("v") + QString::fromStdString(emulator.version));
    // The description is looked up in the LM translation context; text without a translation shows
    // unchanged.
    showWrappedText(ui->lblDesc, QCoreApplication::translate("LM", emulator.desc.c_str()));

    ui->tbReset->setIcon(QIcon(QStringLiteral(":/icon/ic_redo.svg")));
    ui->tbRemove->setIcon(QIcon(QStringLiteral(":/icon/ic_remove.svg")));
    ui->tbOpen->setIcon(QIcon(QStringLiteral(":/icon/ic_open.svg")));
    ui->tbSetting->setIcon(QIcon(QStringLiteral(":/icon/ic_setting.svg")));

    ui->btnDownload->getText = tr("下载");
    refreshStatus();
}

void EmuItemWidget::refreshStatus()
{
    const bool installed = emulator.installed;
    ui->lblStatus->setText(installed ? tr("已安装") : tr("未安装"));
    ui->lblStatus->setStyleSheet(QString::fromLatin1(installed ? cardstatus::kInstalledStyle
                                                               : cardstatus::kNotInstalledStyle));
    for (QWidget *tool : {ui->tbReset, ui->tbRemove, ui->tbOpen, ui->tbSetting})
        tool->setVisible(installed);
    ui->btnDownload->setVisible(!installed);
    ui->btnDownload->itemType = ITEM_EMULATOR;
    ui->btnDownload->typeId = static_cast<uint32_t>(emulator.id);
    ui->btnDownload->setState(installed ? cardstatus::kInstalledButton : cardstatus::kNotInstalledButton);
}

void EmuItemWidget::on_btnDownload_clicked()
{
    // A bound task is paused, resumed or removed by the button itself.
    if (ui->btnDownload->taskId != 0)
        return;
    DownloadMgr *mgr = DownloadMgr::instance();
    if (!mgr) {
        SPDLOG_WARN("no download manager: emulator {} not downloaded", emulator.name);
        return;
    }
    SPDLOG_INFO("download emulator {}...", emulator.name);
    // start binds the button to the new task; from then on the taskId check above leaves further
    // clicks to the button.
    ui->btnDownload->start(mgr->createEmulatorTask(emulator));
}

void EmuItemWidget::on_tbOpen_clicked()
{
    const std::string dir = EmulatorUtil::getEmulatorDir(static_cast<int>(emulator.emu_type), emulator.name);
    // No folder for this emulator: the click does nothing.
    if (dir.empty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(dir)));
}

void EmuItemWidget::on_tbReset_clicked()
{
    if (AppDialogs::message(tr("提示"), tr("确认重置配置？"), MessageIcon::Warning, MessageButton::Ok,
                            MessageButton::Cancel) != MessageButton::Ok)
        return;
    // Only the emulator's own folder: getEmulatorDir gives nothing for a name that is not one
    // plain folder name.
    const std::string dir = EmulatorUtil::getEmulatorDir(static_cast<int>(emulator.emu_type), emulator.name);
    if (dir.empty()) {
        SPDLOG_WARN("reset config skipped: no install folder for emulator {}", emulator.name);
        return;
    }
    // Only the gamepad and keyboard configuration folders are removed; the rest of the install
    // stays.
    corekit::removePath(dir + "/UserGamePadCfg");
    corekit::removePath(dir + "/UserKeyBoardCfg");
}

void EmuItemWidget::on_tbRemove_clicked()
{
    if (AppDialogs::message(tr("提示"), tr("确认删除模拟器【%1】?").arg(QString::fromStdString(emulator.name)),
                            MessageIcon::Warning, MessageButton::Ok, MessageButton::Cancel) != MessageButton::Ok)
        return;
    // A row gone from the database is handled with the card's copy.
    DbUtil::getById(emulator.id, emulator);
    // The row is written back as not installed before the files are removed, so the stored state
    // changes whatever clearing the folder leaves behind.
    emulator.installed = false;
    DbUtil::replace(emulator);

    const std::string dir = EmulatorUtil::getEmulatorDir(static_cast<int>(emulator.emu_type), emulator.name);
    if (dir.empty())
        SPDLOG_WARN("uninstall: no install folder for emulator {}, nothing deleted", emulator.name);
    else
        corekit::clearDirectory(dir);
    // The card switches to the download button right away.
    refreshStatus();

    if (DownloadMgr *mgr = DownloadMgr::instance()) {
        if (const DownloadTaskItemPtr item = mgr->findItem(static_cast<int32_t>(emulator.emu_type + 1000))) {
            // The item's finished flag is cleared while the manager's taskMutex is held.
            std::lock_guard lock(mgr->taskMutex);
            item->finished = false;
        }
    }
    // Other parts of the program hear of the removal by id; without the hub no signal is sent.
    if (signalMgr)
        emit signalMgr->emulatorRemoved(static_cast<quint64>(emulator.id));
}

void EmuItemWidget::on_tbSetting_clicked()
{
    // One run at a time: the flag stays set until onSettingsEnded, which only the queued call
    // below reaches.
    if (m_settingsRunning)
        return;
    std::shared_ptr<Emulator> adapter = createEmulator(emulator);
    if (!adapter)
        return;
    // The control mode is taken on the GUI thread and handed to the worker by value.
    const int mode = takeControlMode();

    m_settingsRunning = true;
    setButtonsEnabled(false);
    QPointer<EmuItemWidget> self(this);
    // Falls back to Qt's global pool when the program's pool is not set.
    QThreadPool *pool = programThreadPool ? programThreadPool : QThreadPool::globalInstance();
    pool->start([adapter, mode, self] {
        // Blocks the worker until the emulator ends; the lambda's shared_ptr copy keeps the
        // adapter alive for that time even if the card is deleted.
        runEmulatorSettings(*adapter, mode);
        // Back on the GUI thread; the card may be gone by then (dialog closed meanwhile).
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->onSettingsEnded();
            },
            Qt::QueuedConnection);
    });
}

void EmuItemWidget::onSettingsEnded()
{
    m_settingsRunning = false;
    setButtonsEnabled(true);
}

// Covers the download button too, although only it or the tool buttons are visible at a time.
void EmuItemWidget::setButtonsEnabled(bool enabled)
{
    for (QWidget *button : {static_cast<QWidget *>(ui->tbReset), static_cast<QWidget *>(ui->tbRemove),
                            static_cast<QWidget *>(ui->tbOpen), static_cast<QWidget *>(ui->tbSetting),
                            static_cast<QWidget *>(ui->btnDownload)})
        button->setEnabled(enabled);
}
