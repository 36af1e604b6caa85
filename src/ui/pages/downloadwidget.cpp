/*
 * Shows one download task as a list row and turns its buttons into download-manager calls.
 * updateInfo keeps a copy of each report in m_info and rewrites the labels, bar and buttons for
 * its status. The pause button's current caption then decides whether a click pauses or resumes.
 * Resuming goes through static functions that work on a copy of the report, so they do not depend
 * on a row that may be deleted during their nested waits. Library removals reported by signalMgr
 * turn a matching row to REMOVED and write that status into the stored task row.
 */
#include "ui/pages/downloadwidget.h"

#include "app/gamefolder.h"
#include "app/signalmgr.h"
#include "db/dbutil.h"
#include "download/downloadmgr.h"
#include "portal/lmhttp.h"
#include "ui/widgets/plaintext.h"
#include "ui_downloadwidget.h"
#include "utils/apputil2.h"
#include "utils/lmutil.h"

#include <QDateTime>
#include <algorithm>
#include <QEvent>
#include <spdlog/spdlog.h>

// Empty until assigned; while it is empty, on_btnRun_clicked only logs a warning.
std::function<void(const db::Game &)> DownloadWidget::launchGame;
// Seconds since the epoch, the same unit as DownloadInfo::startTime, which updateInfo subtracts
// from it.
std::function<qint64()> DownloadWidget::now = [] { return QDateTime::currentSecsSinceEpoch(); };

namespace {

QString sizeText(std::int64_t bytes)
{
    // A negative size is shown as zero rather than being cast to a huge unsigned value.
    return QString::fromStdString(LmUtil::formatSize(static_cast<std::uint64_t>(bytes < 0 ? 0 : bytes)));
}

} // namespace

DownloadWidget::DownloadWidget(QWidget *parent) : QWidget(parent), ui(new Ui::DownloadWidget)
{
    ui->setupUi(this);
    showPlainText(this); // the task's name and its failure text come from outside
    // A long name or failure text is cut to its place instead of pushing the buttons aside; the
    // status takes what the sizes and the time leave of their line.
    for (QLabel *label : {ui->lblName, ui->lblSpeed})
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    ui->horizontalLayout_2->setStretchFactor(ui->lblSpeed, 1);
    setAttribute(Qt::WA_StyledBackground, true);
    setMouseTracking(true);
    // The connections are made only if the signal hub exists; without it, rows never react to
    // library removals.
    if (signalMgr) {
        connect(signalMgr, &SignalMgr::gameRemoved, this, &DownloadWidget::onGameRemoved);
        connect(signalMgr, &SignalMgr::emulatorRemoved, this, &DownloadWidget::onEmulatorRemoved);
    }
}

DownloadWidget::~DownloadWidget()
{
    delete ui;
}

bool DownloadWidget::isChecked() const
{
    return ui->chk->isChecked();
}

void DownloadWidget::setChecked(bool checked)
{
    ui->chk->setChecked(checked);
}

void DownloadWidget::updateInfo(const DownloadInfo &info)
{
    m_info = info;
    showFittedText(ui->lblName, QString::fromStdString(info.title));
    ui->lblSize->setText(QStringLiteral("%1/%2").arg(sizeText(info.cacheSize + info.downloadSize), sizeText(info.totalSize)));
    // Only a finished game can be launched, and for it the run button takes the pause button's
    // place.
    const bool runnable = info.status == FINISHED && info.itemType == ITEM_GAME;
    ui->btnRun->setVisible(runnable);
    ui->btnPause->setVisible(!runnable);
    switch (info.status) {
    case IDLE:
        showFittedText(ui->lblSpeed, tr("就绪"));
        ui->btnPause->setText(tr("暂停"));
        break;
    case READY:
    case READY_OK:
        showFittedText(ui->lblSpeed, tr("准备下载"));
        ui->btnPause->setText(tr("暂停"));
        break;
    case DOWNLOADING: {
        // A report of the start's own second (or a clock behind it) says nothing about speed.
        const qint64 elapsed = now() - info.startTime;
        // Returning here keeps the time, speed, bar and caption of the previous report; a zero
        // total would also divide by zero below.
        if (elapsed <= 0 || info.totalSize == 0)
            return;
        // Elapsed seconds as hh:mm:ss, each part zero-padded to two digits: 3725 seconds gives
        // 01:02:05. Hours do not wrap, so 100 hours shows as 100.
        ui->lblLossTime->setText(QStringLiteral("%1:%2:%3")
                                     .arg(elapsed / 3600, 2, 10, QLatin1Char('0'))
                                     .arg(elapsed / 60 % 60, 2, 10, QLatin1Char('0'))
                                     .arg(elapsed % 60, 2, 10, QLatin1Char('0')));
        // Average speed over the whole run, counting only bytes fetched since the start and not
        // the cache: 6,000,000 bytes in 60 seconds shows the size of 100,000 per second.
        showFittedText(ui->lblSpeed, sizeText(info.downloadSize / elapsed) + QStringLiteral("/S"));
        // Percent of the total on disk, cache included: 30 cached plus 20 fetched of 200 gives 25.
        // The product is taken in 64 bits before dividing.
        ui->pb->setValue(static_cast<int>((info.cacheSize + info.downloadSize) * 100 / info.totalSize));
        ui->btnPause->setText(tr("暂停"));
        break;
    }
    case PAUSE:
        showFittedText(ui->lblSpeed, tr("已暂停"));
        ui->btnPause->setText(tr("恢复"));
        // What is on disk, also for a task restored at start that has not run yet.
        if (info.totalSize > 0)
            ui->pb->setValue(static_cast<int>(std::min<std::int64_t>(info.progress(), 100)));
        break;
    case UNZIPING:
        showFittedText(ui->lblSpeed, tr("解压中"));
        ui->btnPause->setEnabled(false);
        break;
    case FAILED:
        ui->btnPause->setText(tr("重试"));
        showFittedText(ui->lblSpeed, QString::fromStdString(info.statusText));
        break;
    case FINISHED:
        // A finished task may still lack something (a component its installer left missing).
        showFittedText(ui->lblSpeed, info.statusText.empty() ? tr("下载成功") : QString::fromStdString(info.statusText));
        ui->btnPause->setEnabled(false);
        ui->lblLossTime->clear();
        ui->pb->setValue(100);
        break;
    case REMOVED:
        showFittedText(ui->lblSpeed, tr("已删除"));
        ui->btnPause->setEnabled(false);
        break;
    default:
        break;
    }
    // A task with no known total hides its sizes and elapsed time.
    ui->lblSize->setVisible(info.totalSize != 0);
    ui->lblLossTime->setVisible(info.totalSize != 0);
}

void DownloadWidget::on_btnPause_clicked()
{
    DownloadMgr *mgr = DownloadMgr::instance();
    // The caption is the state: the caption set for idle, ready and downloading means pause, and
    // the resume and retry captions both lead to resume. The tr() strings here and in updateInfo
    // must stay identical.
    if (ui->btnPause->text() == tr("暂停")) {
        if (mgr)
            mgr->pause(static_cast<int32_t>(m_info.id));
    } else {
        // resume may end with this row deleted, so nothing follows it.
        resume();
    }
}

void DownloadWidget::resume()
{
    resumeTask(m_info);
}

void DownloadWidget::resumeTask(DownloadInfo info)
{
    // A game task writes below the stored game folder.
    if (info.itemType == ITEM_GAME && !GameFolder::readyOrAsk("game download resume"))
        return;
    resumeAsked(std::move(info));
}

void DownloadWidget::resumeAsked(DownloadInfo info)
{
    DownloadMgr *mgr = DownloadMgr::instance();
    if (!mgr)
        return;
    if (info.itemType == ITEM_GAME) {
        // A game the manager does not hold skips the address step and goes straight to resume.
        const DownloadTaskItemPtr item = mgr->findItem(info.typeId);
        bool noAddress = false;
        if (item) {
            // The item is shared with the manager, so its address list is read under the manager's
            // task mutex.
            std::lock_guard lock(mgr->taskMutex);
            noAddress = item->urls.empty();
        }
        if (noAddress) {
            dadezo::DownloadUrl url;
            const auto message = std::make_shared<std::string>();
            // Any result other than 1 is a failure; message then holds the text shown in the error
            // toast.
            if (LMHttp::getDownloadUrl(static_cast<std::uint64_t>(info.typeId), url, message) != 1) {
                AppUtil2::error(QString::fromStdString(*message));
                return;
            }
            if (!DownloadMgr::setGameDownloadUrl(static_cast<std::uint64_t>(info.typeId), item, url)) {
                AppUtil2::error(tr("获取下载地址失败"));
                return;
            }
            // The request may wait in a nested event loop, so the manager is looked up again
            // rather than reusing the earlier pointer.
            mgr = DownloadMgr::instance();
            if (!mgr)
                return;
        }
    }
    mgr->resume(static_cast<int32_t>(info.id));
}

void DownloadWidget::on_btnRemove_clicked()
{
    if (DownloadMgr *mgr = DownloadMgr::instance())
        mgr->remove(static_cast<int32_t>(m_info.id));
    AppUtil2::success(tr("删除成功"));
}

void DownloadWidget::on_btnRun_clicked()
{
    db::Game game;
    // The task's typeId is looked up as a stored game id; a game no longer stored gives an error
    // toast.
    if (!DbUtil::getById(static_cast<std::int64_t>(m_info.typeId), game)) {
        AppUtil2::error(tr("不存在该游戏"));
        return;
    }
    if (launchGame)
        launchGame(game); // the launch road (MainWindow::onLaunchGame)
    else
        SPDLOG_WARN("no launch road registered: game {} not started", game.id);
}

void DownloadWidget::markRemoved()
{
    // Only the status changes; the rest of the last report stays for display.
    DownloadInfo info = m_info;
    info.status = REMOVED;
    updateInfo(info);
    db::DownloadTask row;
    // Only an existing stored row, found by task id, is rewritten.
    if (DbUtil::getById(m_info.id, row)) {
        row.status = REMOVED;
        DbUtil::replace(row);
    }
}

void DownloadWidget::onGameRemoved(quint64 id)
{
    // Only game tasks match game removals, and the id is compared as unsigned.
    if (m_info.itemType == ITEM_GAME && static_cast<quint64>(m_info.typeId) == id)
        markRemoved();
}

void DownloadWidget::onEmulatorRemoved(quint64 id)
{
    if (m_info.itemType == ITEM_EMULATOR && static_cast<quint64>(m_info.typeId) == id)
        markRemoved();
}

void DownloadWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi resets the captions to the form's own, so updateInfo runs again to restore
        // the status text and the pause button's caption.
        ui->retranslateUi(this);
        updateInfo(m_info);
    }
}
