#pragma once
// "发现新版本": the release notes of a newer version (plain or rich text; rich notes load nothing
// from outside, see InertTextDocument), "当前版本不再提示更新" (the SkipVersion
// setting), and "更新", which downloads the package through the download manager. When the
// package's task finishes, its installer is verified and started on a worker of the program's
// pool (the runner's first start makes its prefix, about half a minute), and then the program ends
// so that the installer can replace it; a package that fails (or that the runner cannot start)
// shows an error toast and never starts.
// Closing the dialog removes a running update download. Run modally by the update check.
// GUI thread only.

#include "download/downloadtypes.h"
#include "portal/records.h"
#include "ui/dialogs/basedialog.h"

#include <functional>

namespace Ui {
class UpdateDialog;
}

class UpdateDialog : public BaseDialog
{
    Q_OBJECT
public:
    // Dynamic property of btnOk: the id of the update task once one was made.
    static constexpr const char *kTaskIdProperty = "TASK_ID";

    UpdateDialog(dadezo::UpdateInfo info, QWidget *parent = nullptr);
    ~UpdateDialog() override;

    // Ends the program after the installer started (QCoreApplication::exit(0)); tests replace it.
    static std::function<void()> exitForUpdate;

    void retranslateUi() override;

    int taskId() const;
    Ui::UpdateDialog *form() const { return ui; }

public slots:
    void on_btnOk_clicked();
    void onTaskStatusChanged(DownloadInfo info);
    void on_cbSkipVersion_clicked();

private:
    Ui::UpdateDialog *ui;
    dadezo::UpdateInfo m_info;
    std::string m_fileName; // the package's file name in its folder
    bool m_extract = false;
    bool m_starting = false; // a worker checks and starts the installer
};
