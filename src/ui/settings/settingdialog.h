#pragma once
// The settings window: a modal frameless dialog with a navigation column and four pages: general
// settings, the emulators (one EmuItemWidget each), the runtime components (one ModuleItemWidget
// each) and the open-source licences.
//
// The general page edits the settings object; saveIni writes it back whenever the dialog closes
// (every way of closing passes done) and before the emulator, component or licence page shows.
// Saving checks the game folder (db/gamefolder.h): "/", the home or data folder or a folder above
// them, a folder that cannot be made, or one whose per-platform folders cannot be made, is refused
// with a toast and never stored (the folder in effect stays, and the field shows it again); only
// with a usable folder is the start-with-the-session entry written or removed. The chooser refuses
// a protected folder at once, and a dialog opened while the stored folder cannot be used (start-up
// asks here) says why as it shows. The theme applies at once (and reaches the page through the bridge), a language
// change offers an immediate restart (exit code 773).
//
// The card lists are built once per dialog, by a 100 ms timer after construction or when their
// page first shows. Download reports reach the dialog through a queued connection made before any
// card's button connects, so a finished task is matched to its card while the card's button is
// still bound to it. GUI thread only; made on the caller's stack and run modally.

#include "app/gamefolder.h"
#include "download/downloadtypes.h"
#include "ui/dialogs/basedialog.h"

namespace Ui {
class SettingDialog;
}

class SettingDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit SettingDialog(QWidget *parent = nullptr);
    ~SettingDialog() override;

    // Saves, then closes.
    void done(int result) override;

    // Writes the general page into the settings and the settings file, checks the game folder and
    // sets or removes the start-with-the-session entry.
    void saveIni();

    void retranslateUi() override;

    bool emuViewInited = false;
    bool moduleViewInited = false;

public slots:
    // Saves and shows the emulator page (the page's bridge invokes it by name).
    void on_btnEmu_clicked();

private slots:
    void on_btnRoutine_clicked();
    void on_btnPathChange_clicked();
    void on_btnPathOpen_clicked();
    void on_btnUpdate_clicked();
    void on_btnModule_clicked();
    void on_btnLicense_clicked();
    void initEmuViewIfNeed();
    void initModuleViewIfNeed();
    void on_stack_currentChanged(int index);
    void onTaskStatusChanged(DownloadInfo info);
    void on_bgLanguage_idClicked(int id);
    void on_bgTheme_idClicked(int id);

private:
    void initView();
    // The navigation column (at least 150) and the general page's two columns of choices (at least
    // 130): each as wide as its widest text.
    void alignColumns();
    // The toast that says why a game folder was not taken.
    void showFolderProblem(GameFolder::Verdict verdict);

    Ui::SettingDialog *ui;
};
