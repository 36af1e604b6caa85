/*
 * Keeps the download list page in step with the stored download rows and the download manager.
 * queryPage reads the rows from the database one page at a time and shows each as a
 * DownloadWidget. The manager's queued itemAdded and taskStatusChanged reports write changes back
 * to the store and then refresh or update the rows. Both slots skip update items, and they store
 * nothing for tasks the manager no longer holds. The toolbar acts on the checked rows; start first
 * collects their ids, because its dialogs wait in nested loops that may rebuild the list.
 */
#include "ui/pages/downloadmgrwidget.h"

#include "app/dialogseams.h"
#include "app/gamefolder.h"
#include "db/dbutil.h"
#include "download/downloadmgr.h"
#include "ui/pages/downloadwidget.h"
#include "ui/widgets/downloaditemmgr.h"
#include "ui/widgets/loadingwidget2.h"
#include "ui_downloadmgrwidget.h"
#include "ui_downloadwidget.h"
#include "utils/apputil2.h"
#include "utils/lmutil.h"

#include <QEvent>
#include <QListWidgetItem>
#include <QPointer>
#include <optional>
#include <spdlog/spdlog.h>

db::DownloadTask toDbDownloadTask(const DownloadInfo &info)
{
    db::DownloadTask row;
    row.id = info.id;
    row.name = info.name;
    // The stored progress is the sum of both parts, e.g. 300 cached plus 200 downloaded is stored
    // as 500.
    row.downloaded_size = info.cacheSize + info.downloadSize;
    row.total_size = info.totalSize;
    row.status = info.status;
    row.ico = info.icon;
    row.item_type = info.itemType;
    row.tid = info.typeId;
    row.status_text = info.statusText;
    return row;
}

DownloadInfo toDownloadInfo(const db::DownloadTask &row)
{
    DownloadInfo info;
    info.id = row.id;
    info.name = row.name;
    info.title = row.name;
    // The whole stored progress goes back into cacheSize, so a round trip keeps the same sum;
    // title repeats the name.
    info.cacheSize = row.downloaded_size;
    info.totalSize = row.total_size;
    info.status = row.status;
    info.icon = row.ico;
    info.itemType = row.item_type;
    info.typeId = row.tid;
    info.statusText = row.status_text;
    return info;
}

DownloadMgrWidget::DownloadMgrWidget(QWidget *parent) : QWidget(parent), ui(new Ui::DownloadMgrWidget)
{
    ui->setupUi(this);
    ui->lstDownload->setContentsMargins(23, 0, 23, 0);
    // Rows take the list's width; they never scroll sideways.
    ui->lstDownload->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Adjust lays the rows out again on every resize, so they follow the list's width.
    ui->lstDownload->setResizeMode(QListView::Adjust);
    init();
}

DownloadMgrWidget::~DownloadMgrWidget()
{
    delete ui;
}

void DownloadMgrWidget::init()
{
    std::vector<db::DownloadTask> all;
    // If the store cannot be read, the list and the bar stay empty, but the reports are still
    // connected below.
    if (DbUtil::getAll(all)) {
        ui->pagination->pageSize = kPageSize;
        ui->pagination->total = static_cast<int>(all.size());
        ui->pagination->currentPage = 1;
        ui->pagination->updateButtons();
        std::vector<db::DownloadTask> page;
        // Page indexes are zero-based here, while the bar counts from 1.
        DbUtil::queryPage(page, 0);
        for (const db::DownloadTask &row : page)
            addItem(toDownloadInfo(row));
    }
    if (DownloadMgr *mgr = DownloadMgr::instance()) {
        // Queued, so reports are handled later on the event loop, which is why mayStore checks the
        // manager again.
        connect(mgr, &DownloadMgr::taskStatusChanged, this, &DownloadMgrWidget::onTaskStatusChanged, Qt::QueuedConnection);
        connect(mgr, &DownloadMgr::itemAdded, this, &DownloadMgrWidget::onDownloadItemAdded, Qt::QueuedConnection);
    }
    connect(
        ui->pagination, &QtPagination::currentChanged, this,
        [this](int page) {
            // A page equal to the last one shown is ignored.
            if (page == m_lastPage)
                return;
            m_lastPage = page;
            LoadingWidget2::Holder overlay;
            LoadingWidget2::showOver(overlay, window());
            queryPage(page - 1);
        },
        Qt::QueuedConnection);
    m_init = false;
}

QList<DownloadWidget *> DownloadMgrWidget::rows() const
{
    QList<DownloadWidget *> out;
    for (int i = 0; i < ui->lstDownload->count(); ++i)
        if (auto *row = qobject_cast<DownloadWidget *>(ui->lstDownload->itemWidget(ui->lstDownload->item(i))))
            out << row;
    return out;
}

// Linear search by task id; index is written only when a row is found.
DownloadWidget *DownloadMgrWidget::rowOf(std::int64_t taskId, int *index) const
{
    for (int i = 0; i < ui->lstDownload->count(); ++i) {
        auto *row = qobject_cast<DownloadWidget *>(ui->lstDownload->itemWidget(ui->lstDownload->item(i)));
        if (row && row->info().id == taskId) {
            if (index)
                *index = i;
            return row;
        }
    }
    return nullptr;
}

void DownloadMgrWidget::queryPage(int page)
{
    std::vector<db::DownloadTask> all;
    DbUtil::getAll(all);
    ui->pagination->pageSize = kPageSize;
    ui->pagination->total = static_cast<int>(all.size());
    // The list is emptied first, so an empty store leaves it empty.
    ui->lstDownload->clear();
    ui->pagination->updateButtons();
    if (all.empty())
        return;
    const int pages = ui->pagination->pages();
    // A page past the end is pulled back to the last one: with 3 pages, page index 4 becomes 2 and
    // the bar shows page 3.
    if (page > pages - 1) {
        page = pages - 1;
        ui->pagination->currentPage = pages;
        ui->pagination->updateButtons();
    }
    if (page < 0)
        page = 0;
    std::vector<db::DownloadTask> rows;
    DbUtil::queryPage(rows, page);
    for (const db::DownloadTask &row : rows) {
        SPDLOG_DEBUG("add Item. {}", row.name);
        addItem(toDownloadInfo(row));
    }
}

void DownloadMgrWidget::addItem(const DownloadInfo &info)
{
    auto *item = new QListWidgetItem;
    auto *row = new DownloadWidget;
    row->updateInfo(info);
    if (!info.icon.empty()) {
        // The label may be gone by the time the picture arrives; an unreadable file is ignored,
        // and a valid one is cropped to the label and drawn with 8-pixel rounded corners.
        DownloadItemMgr::load(info.icon)->into([label = QPointer<QLabel>(row->form()->lblIco)](const QString &path) {
            if (!label)
                return;
            const QPixmap picture(path);
            if (picture.isNull())
                return;
            label->setPixmap(AppUtil2::roundedPixmap(LmUtil::cropPixmap(label->size(), picture), label->size(), 8));
        });
    }
    // Width 0 lets the list decide the width; the height comes from the row.
    item->setSizeHint(QSize(0, row->sizeHint().height()));
    ui->lstDownload->addItem(item);
    ui->lstDownload->setItemWidget(item, row);
}

void DownloadMgrWidget::reloadCurrentPage()
{
    LoadingWidget2::Holder overlay;
    LoadingWidget2::showOver(overlay, window());
    queryPage(ui->pagination->currentPage - 1);
}

namespace {

// Reports arrive queued: one posted before a removal may come after it. The row of a task the
// manager no longer holds stays deleted.
bool mayStore(const DownloadInfo &info)
{
    DownloadMgr *mgr = DownloadMgr::instance();
    // Without a manager, every report may be stored.
    return !mgr || mgr->holdsTask(info.id);
}

// The manager's own report of a task; none once it is gone (or without a manager).
std::optional<DownloadInfo> taskOf(std::int64_t taskId)
{
    DownloadMgr *mgr = DownloadMgr::instance();
    if (!mgr)
        return std::nullopt;
    std::vector<DownloadInfo> all;
    mgr->getTasks(all);
    for (DownloadInfo &info : all)
        if (info.id == taskId)
            return std::move(info);
    return std::nullopt;
}

} // namespace

void DownloadMgrWidget::onDownloadItemAdded(DownloadInfo info)
{
    // Update items are never listed; replace overwrites a row with the same id, then the current
    // page is read again.
    if (info.itemType == ITEM_UPDATE || !mayStore(info))
        return;
    SPDLOG_DEBUG("onDownloadItemAdded");
    DbUtil::replace(toDbDownloadTask(info));
    queryPage(ui->pagination->currentPage - 1);
}

void DownloadMgrWidget::getCheckedTasks(std::vector<DownloadInfo> &out)
{
    for (DownloadWidget *row : rows())
        if (row->isChecked())
            out.push_back(row->info());
}

void DownloadMgrWidget::onTaskStatusChanged(DownloadInfo info)
{
    if (info.itemType == ITEM_UPDATE)
        return;
    int index = -1;
    DownloadWidget *row = rowOf(info.id, &index);
    // Removal is handled before mayStore, since the manager no longer holds the task.
    if (info.status == REMOVED) {
        // The manager deleted the stored row itself.
        if (row)
            delete ui->lstDownload->takeItem(index);
        reloadCurrentPage();
        return;
    }
    if (!mayStore(info))
        return;
    if (row)
        row->updateInfo(info);
    // Every other change is stored, shown or not; progress reports are not.
    if (info.status != DOWNLOADING)
        DbUtil::replace(toDbDownloadTask(info));
}

void DownloadMgrWidget::on_btnRemove_clicked()
{
    DownloadMgr *mgr = DownloadMgr::instance();
    bool removed = false;
    const QList<DownloadWidget *> all = rows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!(*it)->isChecked())
            continue;
        const std::int64_t id = (*it)->info().id;
        // Each checked task is deleted from the store first, then from the manager, with its id
        // cast to 32 bits.
        DbUtil::remove<db::DownloadTask>(id);
        if (mgr)
            mgr->remove(static_cast<int32_t>(id));
        removed = true;
    }
    ui->chkAll->setChecked(false);
    if (removed)
        reloadCurrentPage();
    AppUtil2::success(tr("删除成功"));
}

void DownloadMgrWidget::on_btnStart_clicked()
{
    // The checked tasks by id, taken before anything waits: the settings dialog that asks for a
    // game folder and a game's address request wait in nested event loops, during which a report
    // may rebuild the list and delete these rows. From here on each task is taken as the manager
    // has it at its turn, so one removed, failed or finished meanwhile stays as it is.
    std::vector<std::int64_t> checked;
    for (DownloadWidget *row : rows())
        if (row->isChecked())
            checked.push_back(row->info().id);
    // The game folder is asked about once: while it cannot be used the game tasks wait.
    std::optional<bool> gamesMayGo;
    for (const std::int64_t id : checked) {
        const std::optional<DownloadInfo> info = taskOf(id);
        // Tasks the manager no longer holds, or that have failed, finished or been removed, are
        // skipped.
        if (!info || info->status == FAILED || info->status == FINISHED || info->status == REMOVED)
            continue;
        if (info->itemType == ITEM_GAME) {
            // Asked once, at the first game task; a refusal skips every later game task, while
            // other kinds still resume.
            if (!gamesMayGo)
                gamesMayGo = GameFolder::readyOrAsk("game download resume");
            if (!*gamesMayGo)
                continue;
        }
        DownloadWidget::resumeAsked(*info);
    }
}

void DownloadMgrWidget::on_btnPause_clicked()
{
    DownloadMgr *mgr = DownloadMgr::instance();
    if (!mgr)
        return;
    for (DownloadWidget *row : rows()) {
        const int status = row->info().status;
        // Only checked tasks that are still active are paused.
        if (row->isChecked() && status != PAUSE && status != FAILED && status != FINISHED && status != REMOVED)
            mgr->pause(static_cast<int32_t>(row->info().id));
    }
}

void DownloadMgrWidget::on_chkAll_stateChanged(int state)
{
    // A partly checked box checks every row.
    for (DownloadWidget *row : rows())
        row->setChecked(state != Qt::Unchecked);
}

void DownloadMgrWidget::on_btnClear_clicked()
{
    if (ui->lstDownload->count() == 0)
        return;
    const int answer = AppDialogs::message(tr("提示"), tr("确认清空下载记录？"), MessageIcon::Warning,
                                           MessageButton::Ok | MessageButton::Cancel, MessageButton::Cancel);
    if (answer != MessageButton::Ok)
        return;
    LoadingWidget2::Holder overlay;
    LoadingWidget2::showOver(overlay, window());
    // The manager is emptied first, then the store, and the list is rebuilt from page 0.
    if (DownloadMgr *mgr = DownloadMgr::instance())
        mgr->removeAll();
    DbUtil::removeAll<db::DownloadTask>();
    queryPage(0);
}

void DownloadMgrWidget::retranslateUi()
{
    ui->retranslateUi(this);
}

void DownloadMgrWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // On a language change the form's texts are set again.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}
