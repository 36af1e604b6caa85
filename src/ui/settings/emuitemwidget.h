#pragma once
// One emulator of the library on the settings dialog's emulator page: its name with the platform,
// version, description and installed state, and either the download button (not installed) or
// four tool buttons (installed): reset the key configuration, uninstall, open the install folder,
// and start the emulator without a game so the user can change its own settings.
//
// The download button is a ProgressButton bound to the emulator's item (type 2, the emulator's
// id); it follows the download manager's reports by itself, the card only starts the task.
//
// The emulator's own settings run on the program's thread pool (the wait for the emulator has no
// time limit): meanwhile the card's buttons are disabled and the interface keeps running; the
// configuration is copied back once the emulator has ended. Reset and uninstall touch only the
// emulator's install folder, which exists only for a plain folder name.
//
// GUI thread only. Made by the settings dialog, which reloads `emulator` and calls refreshStatus
// when the card's download finishes.

#include "db/rows.h"

#include <QWidget>

class ProgressButton;
namespace Ui {
class EmuItemWidget;
}

class EmuItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EmuItemWidget(const db::Emulator &row, QWidget *parent = nullptr);
    ~EmuItemWidget() override;

    // Shows the installed state of `emulator`: state text and style, the tool buttons when
    // installed, else the download button, bound to the emulator's item.
    void refreshStatus();

    ProgressButton *downloadButton() const;
    // True while the emulator started by the settings button runs.
    bool settingsRunning() const { return m_settingsRunning; }

    db::Emulator emulator;

private slots:
    void on_tbReset_clicked();
    void on_tbRemove_clicked();
    void on_tbOpen_clicked();
    void on_tbSetting_clicked();
    void on_btnDownload_clicked();

private:
    void initView();
    void setButtonsEnabled(bool enabled);
    void onSettingsEnded();

    Ui::EmuItemWidget *ui;
    bool m_settingsRunning = false;
};
