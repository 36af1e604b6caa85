#pragma once
// The download list page: the stored download tasks ten to a page, one DownloadWidget per task,
// with check-all, start, pause, remove and clear above and the pager below. Hidden behind the web
// page in the running program, it lives as long as the main window because it keeps the stored
// task summaries (table DownloadTask) in step with the download manager: a row is written for
// every added task and for every later report of it, on the shown page or not (progress reports,
// status 3, and removals, status 9, excepted), so a finished or failed task never comes back
// paused at the next start. Only tasks the manager still holds are written: a report queued
// before a removal may arrive after it, and must not bring the deleted row back. The application
// update is never recorded. GUI thread only; the
// manager's reports and the pager's page changes arrive queued.

#include "download/downloadtypes.h"
#include "ui/dialogs/ibasewidget.h"

#include <QList>
#include <QWidget>

#include <vector>

namespace Ui {
class DownloadMgrWidget;
}
namespace db {
struct DownloadTask;
}
class DownloadWidget;

// A report as the stored summary of its task, and back. The status text travels too: a finished
// task's text names what it still lacks, and a row rebuilt from the store must still say it.
db::DownloadTask toDbDownloadTask(const DownloadInfo &info);
DownloadInfo toDownloadInfo(const db::DownloadTask &row);

class DownloadMgrWidget : public QWidget, public IBaseWidget
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;

    explicit DownloadMgrWidget(QWidget *parent = nullptr);
    ~DownloadMgrWidget() override;

    // Rebuilds the rows from the stored page (0-based; past the last page: the last page).
    void queryPage(int page);
    // Appends a row showing info.
    void addItem(const DownloadInfo &info);

    QList<DownloadWidget *> rows() const;
    Ui::DownloadMgrWidget *form() const { return ui; }
    void retranslateUi() override;

public slots:
    void onDownloadItemAdded(DownloadInfo info);
    void getCheckedTasks(std::vector<DownloadInfo> &out);
    void onTaskStatusChanged(DownloadInfo info);
    void on_btnRemove_clicked();
    void on_btnStart_clicked();
    void on_btnPause_clicked();
    void on_chkAll_stateChanged(int state);
    void on_btnClear_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void init();
    // The current page's rows rebuilt under the busy overlay over the top-level window.
    void reloadCurrentPage();
    DownloadWidget *rowOf(std::int64_t taskId, int *index = nullptr) const;

    Ui::DownloadMgrWidget *ui;
    int m_lastPage = -1;
    bool m_init = true;
};
